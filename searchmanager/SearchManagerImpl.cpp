/*
 * Wraps the search-manager frame in a form that a host embeds and drives through a dispatch
 * interface. The host fills the connection fields, then calls Display, which builds a client from
 * them, gives it to the frame and loads the order. Requests from the frame come back through
 * callbacks that store their details in the control's fields and fire an event, upon which the
 * host reads those fields. The form passes its own window, mouse, key and paint events to the same
 * sinks. Because a host may destroy the form before the control, TheForm checks for it and throws
 * once it is gone.
 */
#include "searchmanager/SearchManagerImpl.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Color.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/ClassIds.h"
#include "searchmanager/SearchManagerFrame.h"
#include "searchmanager/results/ResultsFrame.h"

namespace corvinel {

using com::TArguments;
using com::Variant;

// The control's form: forwards its own events to the host.
class TSearchManagerForm : public QWidget {
 public:
  explicit TSearchManagerForm(TSearchManager& Control) : control_(Control) {
    setContentsMargins(4, 4, 4, 4);  // border width 4
    // As a child widget the form fills itself with the palette's Window colour, which SetColor
    // sets, only while this is on.
    setAutoFillBackground(true);
    SetColor(0x02FFD8C0);  // a light blue: red C0, green D8, blue FF
  }

  ui::TColor Color() const { return color_; }
  // The value is kept beside the palette so that Color() gives back exactly what was set, high
  // byte included.
  void SetColor(ui::TColor c) {
    color_ = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, ui::ToQColor(c));
    setPalette(p);
  }

 protected:
  // The host hears of an event before QWidget handles it. Returning true early ends the handling,
  // as for a double click or a swallowed key.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::WindowActivate: control_.FireEvent(evOnActivate); break;
      case QEvent::WindowDeactivate: control_.FireEvent(evOnDeactivate); break;
      case QEvent::MouseButtonRelease: control_.FireEvent(evOnClick); break;
      // RequestViewImage and RequestViewHTML use evOnDblClick to announce their requests, so a
      // mouse double click must not fire it as well.
      case QEvent::MouseButtonDblClick: return true;  // the form's double click fires nothing
      case QEvent::Paint: control_.FireEvent(evOnPaint); break;
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        const std::string text = ui::FromQString(key->text());
        // Only a key that yields exactly one byte of text is reported. Arrow and function keys
        // without text, and characters of several bytes, go straight to QWidget.
        if (text.size() == 1) {
          // The step through unsigned char keeps bytes above 7F positive: E9 hex goes out as 233,
          // not as -23.
          TArguments args{Variant(static_cast<int16_t>(static_cast<unsigned char>(text[0])))};
          control_.FireEvent(evOnKeyPress, args);
          // The host may change the key; #0 swallows it.
          if ((args[0].ToInt32() & 0xFF) == 0) return true;
        }
        break;
      }
      default: break;
    }
    return QWidget::event(e);
  }

 private:
  TSearchManager& control_;
  ui::TColor color_ = 0;
};

namespace {

// The match is exact and respects case; any other text, the empty one included, leaves the full
// tool bar in place.
bool IsFixedMode(const std::string& mode) {
  return mode == "CVLCLASSIC" || mode == "CVLBUYERSEARCH" || mode == "CVLMAINSEARCH";
}

const ui::TControlClass kSearchManagerClass{"SearchManager",     CLSID_SearchManager,
                                            IID_ISearchManager,  DIID_ISearchManagerEvents,
                                            "SearchManagerImpl", 6};

}  // namespace

// The form must exist before CreateForm takes it and before the frame is made as its child. As a
// child the frame is deleted together with the form, and frame_ does not own it.
TSearchManager::TSearchManager() : TFormControl(IID_ISearchManager, DIID_ISearchManagerEvents) {
  form_ = new TSearchManagerForm(*this);  // it fires the form's events itself
  CreateForm({"SearchManager", "SearchManager"}, form_.data());
  auto* layout = new QVBoxLayout(form_.data());
  // The layout adds no margin of its own; the border comes from the margins the form sets for
  // itself.
  layout->setContentsMargins(0, 0, 0, 0);
  frame_ = new TfraSearchManager(form_.data());
  layout->addWidget(frame_);
  form_->resize(frame_->size());
  FireEvent(evOnCreate);  // no host listens yet at creation
}

TSearchManager::~TSearchManager() { DestroyForm(); }

TSearchManagerForm& TSearchManager::TheForm() const {
  // form_ is a QPointer and turns null by itself when the form is destroyed. frame_ does not, so
  // call this before using the frame.
  if (!form_) throw Exception("The search manager's window no longer exists.");
  return *form_;
}

QWidget& TSearchManager::Form() const { return TheForm(); }
QWidget* TSearchManager::Widget() const { return form_.data(); }

void TSearchManager::FireEvent(com::DispId Id) {
  TArguments none;
  FireEvent(Id, none);
}

// Args is passed by reference so that changes made by a sink reach the caller; the key press
// handler reads its argument back this way.
void TSearchManager::FireEvent(com::DispId Id, TArguments& Args) {
  if (events_.HasSinks()) events_.Fire(Id, Args);
}

// The host sets the connection fields, SearchMode and Buyer beforehand, since they are read here
// and not followed afterwards.
void TSearchManager::Display(const std::string& AOrderId, const std::string& County) {
  // Called outside the try block, so a lost window reaches the caller without a message box.
  TSearchManagerForm& form = TheForm();  // the frame goes with it
  TfraSearchManager& frame = *frame_;
  try {
    OrderId = AOrderId;
    frame.OnViewImage = [this](QObject* sender, int32_t id, const std::string& pages) {
      RequestViewImage(sender, id, pages);
    };
    // Both callbacks are set before the order is loaded, because a search node copies OnViewHTML
    // when it is constructed and does not see a later change.
    frame.OnViewHTML = [this](QObject* sender, const std::string& url) {
      RequestViewHTML(sender, url);
    };
    TConnection connection;
    connection.Compression = 1;
    connection.LinkURI = LinkURI;
    connection.HomeURI = HomeURI;
    connection.County = County;
    connection.UserID = UserId;
    connection.UserName = UserName;
    connection.Company = CompanyName;  // the order number comes with the order it loads
    frame.SetClient(connection.NewClient());

    // The three fixed modes hide the buttons in the list below; CVLBUYERSEARCH also hides the left
    // panel and two more buttons and passes the buyer's name on.
    const bool fixedMode = IsFixedMode(SearchMode);
    if (fixedMode) {
      for (const char* name :
           {"ToolButton1", "ToolButton2", "ToolButton3", "ToolButton10", "ToolButton13"})
        frame.ToolBar1().SetButtonVisible(name, false);
      if (SearchMode == "CVLBUYERSEARCH") {
        frame.panLeft().hide();
        frame.ToolBar1().SetButtonVisible("ToolButton4", false);
        frame.ToolBar1().SetButtonVisible("ToolButton6", false);
        frame.BuyerName = Buyer;
      }
    }
    // Needs the client that SetClient has just put in place.
    frame.Client()->RefreshNickNameFile(0);
    frame.LoadOrder(AOrderId);
    if (fixedMode) {
      // Only possible once the order is loaded. The fixed modes go straight to a new search, and
      // repaint() draws the form at once instead of waiting for the event loop.
      frame.actAddSearchExecute();
      form.repaint();
    }
  } catch (const Exception& e) {
    // The message is shown here and the exception then goes on to the caller. Exceptions of other
    // types pass without a message.
    ui::Ui().ShowMessage(e.what());
    throw;
  }
  // Makes the host lay the control out again.
  form.resize(form.width() - 1, form.height());
  // The width is read anew, so a form 800 wide goes to 799 and back to 800.
  form.resize(form.width() + 1, form.height());
}

// The fields are filled before the event fires, because the event has no arguments and the host
// reads them from its handler. SMAction tells it which kind of request this is.
void TSearchManager::RequestViewImage(QObject* Sender, int32_t AImageID,
                                      const std::string& APages) {
  Pages = APages;
  SMAction = "ViewImage";
  ImageID = AImageID;
  FireEvent(evOnDblClick);
}

void TSearchManager::RequestViewHTML(QObject* Sender, const std::string& Url) {
  LinkURI = Url;
  SMAction = "ViewHTML";
  FireEvent(evOnDblClick);
}

namespace {
// Null for a missing record as well as for one without addresses; the Last properties turn both
// into an empty text.
const TAddress* FirstAddress(const TIndex* record) {
  return record && record->Addresses().Count() > 0 ? record->Addresses().Items(0) : nullptr;
}
}  // namespace

std::string TSearchManager::LastStreetAddress() const {
  const TAddress* a = FirstAddress(LastRecord.get());
  return a ? a->StreetLine() : std::string();
}
std::string TSearchManager::LastCity() const {
  const TAddress* a = FirstAddress(LastRecord.get());
  return a ? a->City() : std::string();
}
std::string TSearchManager::LastState() const {
  const TAddress* a = FirstAddress(LastRecord.get());
  return a ? a->State() : std::string();
}
std::string TSearchManager::LastZip() const {
  const TAddress* a = FirstAddress(LastRecord.get());
  return a ? a->Zip() : std::string();
}
// Taken from the record's first land, not from its address like the other Last properties.
std::string TSearchManager::LastPID() const {
  if (!LastRecord || LastRecord->Lands().Count() == 0) return {};
  return LastRecord->Lands().Items(0)->PID();
}

// Built once on first use and shared by all controls, which is why the lambdas receive the control
// as an argument instead of capturing one.
const com::TDispatchTable& TSearchManager::Table() const {
  static const com::TDispatchTable table = [] {
    using T = TSearchManager;
    com::TDispatchTable t("ISearchManager");
    // Lets a host assign to the Last properties without an error; the value is dropped.
    auto ignore = [](T&, const Variant&) {};
    // Standard properties of the form; the form paints with its colour.
    ui::TFormMembers form;
    form.Form = [](ui::TFormControl& c) -> QWidget& { return static_cast<T&>(c).Form(); };
    form.GetColor = [](ui::TFormControl& c) {
      return Variant(static_cast<int32_t>(static_cast<T&>(c).TheForm().Color()));
    };
    form.PutColor = [](ui::TFormControl& c, const Variant& v) {
      static_cast<T&>(c).TheForm().SetColor(static_cast<ui::TColor>(v.ToInt32()));
    };
    AddFormMembers(t, form);
    // The numbers are the dispids by which hosts call the members, so an existing one must keep
    // its number. The order of the list follows no numbering: 19 stands after 24.
    com::TDispatchBuilder<T>(t)
        // The control's own members.
        .Method("Display", 18, 2,
                [](T& c, com::TArguments& a) {
                  // The first argument is the order id, the second the county.
                  c.Display(a[0].ToAnsi(), a[1].ToAnsi());
                  return Variant();
                })
        .Text("SMAction", 15, &T::SMAction)
        .Text("HomeURI", 16, &T::HomeURI)
        .Integer("ImageID", 17, &T::ImageID)
        .Property(
            "LastStreetAddress", 20, [](T& c) { return Variant::FromAnsi(c.LastStreetAddress()); },
            ignore)
        .Property(
            "LastCity", 21, [](T& c) { return Variant::FromAnsi(c.LastCity()); }, ignore)
        .Property(
            "LastState", 22, [](T& c) { return Variant::FromAnsi(c.LastState()); }, ignore)
        .Property(
            "LastZip", 23, [](T& c) { return Variant::FromAnsi(c.LastZip()); }, ignore)
        .Property(
            "LastPID", 24, [](T& c) { return Variant::FromAnsi(c.LastPID()); }, ignore)
        .Text("LinkURI", 19, &T::LinkURI)
        .Text("UserId", 25, &T::UserId)
        .Text("UserName", 26, &T::UserName)
        .Text("Buyer", 27, &T::Buyer)
        .Text("Pages", 28, &T::Pages)
        .Text("CompanyName", 201, &T::CompanyName)
        .Text("SearchMode", 202, &T::SearchMode);
    return t;
  }();
  return table;
}

com::TCoClassInfo SearchManagerCoClass() { return ui::CoClassOf(kSearchManagerClass); }

// Uses the same class record and creator as RegisterSearchManagerUnit, so both ways produce the
// same control.
std::shared_ptr<com::TClassFactory> MakeSearchManagerFactory() {
  return ui::MakeControlFactory(kSearchManagerClass, ui::CreatorOf<TSearchManager>());
}

void RegisterSearchManagerUnit() {
  ui::AddControlUnit(kSearchManagerClass, ui::CreatorOf<TSearchManager>());
}

}  // namespace corvinel
