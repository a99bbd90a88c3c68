#pragma once
// Signal connections of user actions: the handler runs under ui::Guard, so an exception that
// leaves it is shown in a message box instead of ending the program.
#include <QObject>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/ui/UiServices.h"

namespace corvinel::ui {

template <class Sender, class Signal, class Handler>
QMetaObject::Connection Connect(const Sender* From, Signal Sig, const QObject* Context,
                                Handler&& Fn, Qt::ConnectionType Type = Qt::AutoConnection) {
  using THandler = std::decay_t<Handler>;
  if constexpr (std::is_member_function_pointer_v<THandler>) {
    using TObject = typename QtPrivate::FunctionPointer<THandler>::Object;
    auto* object = static_cast<TObject*>(const_cast<QObject*>(Context));
    THandler slot = Fn;
    auto call = [object, slot](auto&&... Args)
        -> decltype(std::invoke(slot, object, std::forward<decltype(Args)>(Args)...)) {
      return std::invoke(slot, object, std::forward<decltype(Args)>(Args)...);
    };
    return QObject::connect(From, Sig, Context, Guarded(std::move(call)), Type);
  } else {
    return QObject::connect(From, Sig, Context, Guarded(std::forward<Handler>(Fn)), Type);
  }
}

}  // namespace corvinel::ui
