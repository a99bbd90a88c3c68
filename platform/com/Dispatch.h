#pragma once
// Late-bound calls: members found by name (ignoring case) or dispid, invoked as property get,
// property put or method, returning a COM status and, when a member failed, its error text.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/com/Guid.h"
#include "platform/com/Status.h"
#include "platform/com/Variant.h"

namespace corvinel::com {

using DispId = std::int32_t;
constexpr DispId DISPID_UNKNOWN = -1;

// Flags of an Invoke; a host may combine Method and PropertyGet for "call or read".
enum InvokeKind : unsigned {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
  DISPATCH_PROPERTYPUTREF = 8,
};

// Filled when Invoke returns DISP_E_EXCEPTION: the member's status and error text.
struct ExcepInfo {
  HResult code = S_OK;
  std::u16string source;
  std::u16string description;
};

// Arguments are in call order (first argument first); a member may write back into them,
// which is how by-reference parameters (an event's Key) return a value.
using TArguments = std::vector<Variant>;

class IDispatch {
 public:
  virtual ~IDispatch() = default;
  virtual HResult GetIDsOfNames(std::u16string_view name, DispId& id) const = 0;
  virtual HResult Invoke(DispId id, unsigned flags, TArguments& args, Variant* result,
                         ExcepInfo* excep) = 0;
};

class TDispatchObject;

// One member of a dispatch interface.
struct TDispMember {
  std::string name;
  DispId id = 0;
  bool isMethod = false;
  std::size_t argCount = 0;  // methods
  bool putByRef = false;     // a property that also takes DISPATCH_PROPERTYPUTREF
  std::function<Variant(TDispatchObject&)> get;
  std::function<void(TDispatchObject&, const Variant&)> put;
  std::function<Variant(TDispatchObject&, TArguments&)> call;
};

// The members of one dispatch interface. Names and dispids must be unique (Exception otherwise).
class TDispatchTable {
 public:
  explicit TDispatchTable(std::string interfaceName = {})
      : interfaceName_(std::move(interfaceName)) {}
  const std::string& InterfaceName() const { return interfaceName_; }
  void Add(TDispMember member);
  const TDispMember* Find(DispId id) const;
  const TDispMember* Find(std::u16string_view name) const;  // ignoring case
  const std::vector<TDispMember>& Members() const { return members_; }

  HResult GetIDsOfNames(std::u16string_view name, DispId& id) const;
  HResult Invoke(TDispatchObject& self, DispId id, unsigned flags, TArguments& args,
                 Variant* result, ExcepInfo* excep) const;

 private:
  std::string interfaceName_;
  std::vector<TDispMember> members_;
};

// Declares a control's members readably:
//   TDispatchBuilder<TMyControl>(table)
//       .Text("HomeURI", 16, &TMyControl::HomeURI)
//       .Property("Visible", 1, &TMyControl::GetVisible, &TMyControl::SetVisible)
//       .Method("Display", 18, 2, [](TMyControl& c, TArguments& a) { ...; return Variant(); });
template <class T>
class TDispatchBuilder {
 public:
  explicit TDispatchBuilder(TDispatchTable& table) : table_(table) {}

  // A property through getter and setter functions; either may be null (read-only, write-only).
  TDispatchBuilder& Property(std::string name, DispId id, std::function<Variant(T&)> get,
                             std::function<void(T&, const Variant&)> put = {},
                             bool putByRef = false) {
    TDispMember m;
    m.name = std::move(name);
    m.id = id;
    m.putByRef = putByRef;
    if (get) m.get = [get](TDispatchObject& o) { return get(static_cast<T&>(o)); };
    if (put) m.put = [put](TDispatchObject& o, const Variant& v) { put(static_cast<T&>(o), v); };
    table_.Add(std::move(m));
    return *this;
  }
  // An 8-bit text field read and written as a wide string.
  TDispatchBuilder& Text(std::string name, DispId id, std::string T::*field,
                         bool readOnly = false) {
    return Property(
        std::move(name), id, [field](T& o) { return Variant::FromAnsi(o.*field); },
        readOnly ? nullptr
                 : std::function<void(T&, const Variant&)>(
                       [field](T& o, const Variant& v) { o.*field = v.ToAnsi(); }));
  }
  // A field read and written as a COM Boolean (any non-zero value written is true).
  TDispatchBuilder& Boolean(std::string name, DispId id, bool T::*field, bool readOnly = false) {
    return Property(
        std::move(name), id, [field](T& o) { return Variant(o.*field); },
        readOnly ? nullptr
                 : std::function<void(T&, const Variant&)>(
                       [field](T& o, const Variant& v) { o.*field = v.ToBool(); }));
  }
  TDispatchBuilder& Integer(std::string name, DispId id, std::int32_t T::*field,
                            bool readOnly = false) {
    return Property(
        std::move(name), id, [field](T& o) { return Variant(o.*field); },
        readOnly ? nullptr
                 : std::function<void(T&, const Variant&)>(
                       [field](T& o, const Variant& v) { o.*field = v.ToInt32(); }));
  }
  TDispatchBuilder& Method(std::string name, DispId id, std::size_t argCount,
                           std::function<Variant(T&, TArguments&)> call) {
    TDispMember m;
    m.name = std::move(name);
    m.id = id;
    m.isMethod = true;
    m.argCount = argCount;
    m.call = [call](TDispatchObject& o, TArguments& a) { return call(static_cast<T&>(o), a); };
    table_.Add(std::move(m));
    return *this;
  }

 private:
  TDispatchTable& table_;
};

class TConnectionPoint;

// Base of every object that the library's factories create. Counts the live objects, so that
// the library knows when it may be unloaded, and dispatches through the derived class's table.
class TDispatchObject : public IDispatch {
 public:
  TDispatchObject();
  ~TDispatchObject() override;
  TDispatchObject(const TDispatchObject&) = delete;
  TDispatchObject& operator=(const TDispatchObject&) = delete;

  HResult GetIDsOfNames(std::u16string_view name, DispId& id) const override;
  HResult Invoke(DispId id, unsigned flags, TArguments& args, Variant* result,
                 ExcepInfo* excep) override;

  // IUnknown, IDispatch and the object's own interfaces.
  virtual bool Supports(const InterfaceId& iid) const;
  // The connection point of an outgoing (event) interface, or null.
  virtual TConnectionPoint* FindConnectionPoint(const InterfaceId& iid);

  // The members of the object's dispatch interface, for describing them to a host.
  const TDispatchTable& MemberTable() const { return Table(); }

  // Objects alive in the process (made by any factory or directly).
  static long LiveObjects();

 protected:
  virtual const TDispatchTable& Table() const = 0;
  // The object's default dispatch interface id (null when it has none of its own).
  virtual InterfaceId DispatchInterface() const { return {}; }
};

// Holds the hosts' event sinks of one outgoing interface and fires events to them synchronously,
// in the order they were advised; each call returns when the sink has returned. A sink may
// change by-reference arguments; the next sink sees the changed value.
class TConnectionPoint {
 public:
  explicit TConnectionPoint(InterfaceId iid) : iid_(iid) {}
  const InterfaceId& Iid() const { return iid_; }

  // Returns the cookie that Unadvise takes (never 0). E_POINTER for a null sink.
  HResult Advise(std::shared_ptr<IDispatch> sink, std::uint32_t& cookie);
  HResult Unadvise(std::uint32_t cookie);  // CONNECT_E_NOCONNECTION for an unknown cookie
  bool HasSinks() const { return !sinks_.empty(); }
  std::size_t SinkCount() const { return sinks_.size(); }

  // Fires to every sink present when the call starts (a sink may unadvise itself or others);
  // nothing happens without sinks. Returns S_OK, or the first failing status of a sink;
  // a failing or throwing sink does not stop the others.
  HResult Fire(DispId id, TArguments& args);
  HResult Fire(DispId id) {
    TArguments none;
    return Fire(id, none);
  }

 private:
  InterfaceId iid_;
  std::uint32_t nextCookie_ = 1;
  std::vector<std::pair<std::uint32_t, std::shared_ptr<IDispatch>>> sinks_;
};

// A sink that hands every event to a function: what a host writes for its handlers.
class TFunctionSink : public IDispatch {
 public:
  using THandler = std::function<void(DispId, TArguments&)>;
  explicit TFunctionSink(THandler handler) : handler_(std::move(handler)) {}
  HResult GetIDsOfNames(std::u16string_view, DispId&) const override { return DISP_E_UNKNOWNNAME; }
  HResult Invoke(DispId id, unsigned flags, TArguments& args, Variant* result,
                 ExcepInfo* excep) override;

 private:
  THandler handler_;
};

// Host-side helpers by member name (8-bit): they throw EOleError with the member's status and
// error text (or the dispatch status, such as DISP_E_UNKNOWNNAME) when the call fails.
Variant GetProperty(IDispatch& obj, std::string_view name);
void SetProperty(IDispatch& obj, std::string_view name, const Variant& value);
Variant CallMethod(IDispatch& obj, std::string_view name, TArguments args = {});

}  // namespace corvinel::com
