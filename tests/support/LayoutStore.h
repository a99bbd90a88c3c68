#pragma once
// Layouts as the server keeps them: SAVELAYOUT stores the body, GETDEFAULTLAYOUT answers what
// was stored (empty at first, so the client falls back on its built-in layout). Also the layout
// texts the tests load, written by the record writer as the server would hold them.
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/Order.h"
#include "tools/service/Service.h"

namespace corvinel::testing {

struct TLayoutCol {
  std::string Name, Caption, MinWidth, MaxWidth;
  bool Visible = true;
};
struct TLayoutLink {
  std::string LinkType, IconID, LinkText, Hint, Visible;
};
using TSortPairs = std::vector<std::pair<std::string, std::string>>;

inline std::string LayoutText(const std::vector<TLayoutCol>& Columns, const TSortPairs& Sort,
                              const std::vector<TLayoutLink>& Links) {
  TLayout layout;
  for (const TLayoutCol& c : Columns) {
    TColumn& column = *layout.Columns().NewItem();
    column.Name() = c.Name;
    column.Caption() = c.Caption;
    column.MinWidth() = c.MinWidth;
    column.MaxWidth() = c.MaxWidth;
    column.Visible() = c.Visible ? "TRUE" : "FALSE";
  }
  for (const auto& [name, direction] : Sort) {
    TSortItem& item = *layout.SortItems().NewItem();
    item.Name() = name;
    item.Direction() = direction;
  }
  for (const TLayoutLink& l : Links) {
    TIconLink& link = *layout.IconLinks().NewItem();
    link.LinkType() = l.LinkType;
    link.IconID() = l.IconID;
    link.LinkText() = l.LinkText;
    link.Hint() = l.Hint;
    link.Visible() = l.Visible;
  }
  return layout.ToXMLString();
}

class TLayoutStore {
 public:
  void Install(tools::TService& Service) {
    auto state = state_;
    Service.SetHandler("GETDEFAULTLAYOUT", [state](const tools::TServiceRequest&) {
      std::lock_guard lock(state->mutex);
      return tools::TServiceAnswer{200, "", state->text};
    });
    Service.SetHandler("SAVELAYOUT", [state](const tools::TServiceRequest& r) {
      std::lock_guard lock(state->mutex);
      state->text = r.Body;
      return tools::TServiceAnswer{200, "", ""};
    });
  }
  void Set(const std::string& Text) {
    std::lock_guard lock(state_->mutex);
    state_->text = Text;
  }
  std::string Text() const {
    std::lock_guard lock(state_->mutex);
    return state_->text;
  }

 private:
  struct TState {
    std::mutex mutex;
    std::string text;
  };
  std::shared_ptr<TState> state_ = std::make_shared<TState>();
};

}  // namespace corvinel::testing
