#pragma once
// The order-list control: lists the open orders of the user's company in one county, creates,
// deletes and opens orders, and finds a document's image by book and page or document number.
// It never opens anything itself: it sets Act (and ImageID for an image), then fires OnDblClick
// for the host to act on.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/form/FormControl.h"

class QWidget;

namespace corvinel {

class TSearchManagerClient;

namespace com {
struct TCoClassInfo;
}

// Dispids of IOrderFormEvents: the standard form events.
using enum ui::TFormEvent;

// The coclass as the type library declares it.
com::TCoClassInfo OrderFormCoClass();

// Adds the unit that registers the control's class factory (stage Controls) to com::Units();
// a second call does nothing. The library calls it before initializing the units.
void RegisterOrderFormUnit();

class TOrderForm : public ui::TFormControl {
 public:
  TOrderForm();
  ~TOrderForm() override;

  // The form: embed it in the host's window (the control deletes it unless Qt already did);
  // null once the host has deleted it.
  QWidget* Widget() const;

  // ---- own properties ----
  const std::string& HomeURI() const { return HomeURI_; }
  const std::string& LinkURI() const { return LinkURI_; }
  const std::string& County() const { return County_; }
  const std::string& UserName() const { return UserName_; }
  const std::string& UserId() const { return UserId_; }
  const std::string& Company() const { return Company_; }
  // Storing one of the six configuring properties reloads the list once all six are filled;
  // a failing reload throws (the value stays stored).
  void SetHomeURI(const std::string& value);
  void SetLinkURI(const std::string& value);
  void SetCounty(const std::string& value);
  void SetUserName(const std::string& value);  // stored trimmed
  void SetUserId(const std::string& value);
  void SetCompany(const std::string& value);

  std::string Act;
  std::string ImageID;
  // The typed order number, else the selected entry, form-encoded.
  std::string GetOrderId() const;
  // Selects the first entry equal to value ignoring letter case; the edit stays as it is.
  void SetOrderId(const std::string& value);

 protected:
  const com::TDispatchTable& Table() const override;

 private:
  struct TForm;
  friend struct TForm;

  TForm& Form() const;  // throws when the host has already deleted the window
  void LoadOrders();
  std::unique_ptr<TSearchManagerClient> NewClient(bool withOrderNumber) const;
  void FireRequest(const char* act);
  // Shows the message of a failed action the way the form framework shows it.
  static void ShowActionError(const std::exception& e);

  // Handlers of the form's components.
  void lstOrdersClick();
  void lstOrdersDblClick();
  void btnNewClick(QWidget* sender);
  void btnImagesClick();
  void btnOrdersClick();
  void QuickImagesClick();
  void edtBookChange();
  void btnVeiwImagesClick();
  void SetQuickChecked(bool document, bool checked, bool clicked = false);

  std::string ordersAnswer_;
  std::string UserName_, Company_, County_, HomeURI_, LinkURI_, UserId_;
  std::unique_ptr<TForm> form_;
};

}  // namespace corvinel
