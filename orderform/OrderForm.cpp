/*
 * Shows a company's open orders and a quick image search as two pages of one form. The host fills
 * six connection properties; once none is empty, each further put fetches the orders and the
 * service's settings, which fill the list and decide which buttons show. A user action stores its
 * request in Act, and an image id in ImageID, then fires one event during which the host reads
 * them. Each exchange with the service uses a new client. Handlers reach the widgets through
 * Form(), which throws once the window is gone.
 */
#include "orderform/OrderForm.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValidator>
#include <QWidget>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "orderform/ClassIds.h"
#include "platform/com/Server.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace {

// The list's one row until the first successful LoadOrders clears it.
constexpr const char* kNotAccessible = "<Orders not Accessible>";
// Stands in the label until LoadOrders replaces it with the service's dates.
constexpr const char* kDesignDateRange = "County database dates from 12/28/8888 to 12/28/8888";
constexpr const char* kAskDelete = "Are You Sure You Want To Delete This Order?";
constexpr const char* kDeleted = "Order successfully deleted.";
constexpr const char* kNoOrderToDelete = "Please enter the number of the order to delete.";
constexpr const char* kAskCreate =
    "This Order Number does not exist.  Would you like to create it now?";
// The service's whole answer when no image matches; it is compared exactly, so any other text is
// taken as an image id.
constexpr const char* kNotFound = "NOT FOUND";

// The lenient reading: a number is true unless zero, "True"/"False" in any case, else Default.
bool ReadBool(const std::string& value, bool Default) {
  if (text::SameText(value, "TRUE")) return true;
  if (text::SameText(value, "FALSE")) return false;
  if (value.empty()) return Default;
  // Needed because strtod accepts more than plain numbers: "inf", "nan", "0x1" and leading blanks
  // would pass. Any such character gives Default.
  for (char c : value) {
    const bool numeric =
        (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    if (!numeric) return Default;
  }
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // The filter lets through fragments such as "1e" or "1-2", where strtod stops early; the whole
  // text must be used up. So "0.0" is false, "-1" is true and "1e" gives Default.
  if (end != value.c_str() + value.size()) return Default;
  return number != 0;
}

// Typed letters become capitals; text set by the program stays as it is.
class TUpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    // The input is changed in place and then accepted whatever it holds, so this affects the
    // letter case and blocks no key.
    input = input.toUpper();
    return Acceptable;
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The form and its components

struct TOrderForm::TForm {
  explicit TForm(TOrderForm& owner) : Owner(owner) {}

  // The control owns this object through form_, so the reference stays valid for the object's
  // whole life.
  TOrderForm& Owner;
  // Turns null by itself when the window is destroyed. The plain pointers below do not, so they
  // may be used only while Root is set, which is what Form() checks.
  QPointer<QWidget> Root;
  QLabel* lblDateRange = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* tabOrders = nullptr;
  QGroupBox* GroupBox2 = nullptr;
  QListWidget* lstOrders = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtOrderNo = nullptr;
  QPushButton* btnSearches = nullptr;
  QPushButton* btnImages = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnRefresh = nullptr;
  QWidget* tabImages = nullptr;
  QGroupBox* GroupBox3 = nullptr;
  QRadioButton* btnBookPage = nullptr;
  QLineEdit* edtBook = nullptr;
  QLineEdit* EdtPage = nullptr;
  QRadioButton* btnDocument = nullptr;
  QLineEdit* edtDocument = nullptr;
  QPushButton* btnVeiwImages = nullptr;
  QPushButton* btnOrders = nullptr;

  template <class W, class... Args>
  static W* Make(QWidget* parent, const char* name, Args&&... args) {
    // Qt widgets take the parent as their last constructor argument, so extra arguments such as
    // the caption go in front. The parent then owns the widget and deletes it.
    auto* w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    return w;
  }

  void Build();
};

void TOrderForm::TForm::Build() {
  // Has to come first, since the other widgets are made below this window.
  Root = Owner.CreateForm({"OrderForm", "Orders", 345, 309});

  auto* outer = new QVBoxLayout(Root);
  PageControl1 = Make<QTabWidget>(Root, "PageControl1");
  PageControl1->setTabPosition(QTabWidget::East);
  PageControl1->tabBar()->hide();  // only the buttons switch pages
  lblDateRange = Make<QLabel>(Root, "lblDateRange", kDesignDateRange);
  outer->addWidget(PageControl1, 1);
  outer->addWidget(lblDateRange, 0, Qt::AlignLeft | Qt::AlignBottom);

  // Orders page.
  tabOrders = Make<QWidget>(PageControl1, "tabOrders");
  PageControl1->addTab(tabOrders, "Orders");
  auto* ordersLayout = new QVBoxLayout(tabOrders);
  GroupBox2 = Make<QGroupBox>(tabOrders, "GroupBox2", "Open Orders");
  auto* groupLayout = new QVBoxLayout(GroupBox2);
  lstOrders = Make<QListWidget>(GroupBox2, "lstOrders");
  lstOrders->setSelectionMode(QAbstractItemView::SingleSelection);
  lstOrders->addItem(kNotAccessible);
  groupLayout->addWidget(lstOrders);
  auto* entry = new QHBoxLayout;
  Label1 = Make<QLabel>(GroupBox2, "Label1", "Enter Order #:");
  edtOrderNo = Make<QLineEdit>(GroupBox2, "edtOrderNo");
  // The edit is the validator's parent, so both are deleted together.
  edtOrderNo->setValidator(new TUpperCaseValidator(edtOrderNo));
  btnSearches = Make<QPushButton>(GroupBox2, "btnSearches", "Searches");
  entry->addWidget(Label1);
  entry->addWidget(edtOrderNo, 1);
  entry->addWidget(btnSearches);
  groupLayout->addLayout(entry);
  ordersLayout->addWidget(GroupBox2, 1);
  auto* ordersButtons = new QHBoxLayout;
  btnImages = Make<QPushButton>(tabOrders, "btnImages", "Images");
  btnDelete = Make<QPushButton>(tabOrders, "btnDelete", "Delete");
  btnRefresh = Make<QPushButton>(tabOrders, "btnRefresh", "Refresh");
  ordersButtons->addWidget(btnImages);
  ordersButtons->addStretch(1);
  ordersButtons->addWidget(btnDelete);
  ordersButtons->addWidget(btnRefresh);
  ordersLayout->addLayout(ordersButtons);

  // Images page.
  tabImages = Make<QWidget>(PageControl1, "tabImages");
  PageControl1->addTab(tabImages, "Images");
  auto* imagesLayout = new QVBoxLayout(tabImages);
  GroupBox3 = Make<QGroupBox>(tabImages, "GroupBox3", "Quick Images");
  auto* quick = new QVBoxLayout(GroupBox3);
  btnBookPage = Make<QRadioButton>(GroupBox3, "btnBookPage", "Book/Page");
  // Exclusivity is kept by hand: the control may leave both unchecked.
  btnBookPage->setAutoExclusive(false);
  btnBookPage->setChecked(true);
  auto* bookPage = new QHBoxLayout;
  edtBook = Make<QLineEdit>(GroupBox3, "edtBook");
  EdtPage = Make<QLineEdit>(GroupBox3, "EdtPage");
  bookPage->addWidget(edtBook);
  bookPage->addWidget(EdtPage);
  btnDocument = Make<QRadioButton>(GroupBox3, "btnDocument", "Document Number");
  btnDocument->setAutoExclusive(false);
  edtDocument = Make<QLineEdit>(GroupBox3, "edtDocument");
  // Matches the start state, in which Book/Page is checked.
  edtDocument->setEnabled(false);
  quick->addWidget(btnBookPage);
  quick->addLayout(bookPage);
  quick->addWidget(btnDocument);
  quick->addWidget(edtDocument);
  quick->addStretch(1);
  imagesLayout->addWidget(GroupBox3, 1);
  auto* imagesButtons = new QHBoxLayout;
  btnVeiwImages = Make<QPushButton>(tabImages, "btnVeiwImages", "View");
  btnOrders = Make<QPushButton>(tabImages, "btnOrders", "Orders");
  imagesButtons->addWidget(btnVeiwImages);
  imagesButtons->addStretch(1);
  imagesButtons->addWidget(btnOrders);
  imagesLayout->addLayout(imagesButtons);
  PageControl1->setCurrentWidget(tabOrders);

  // The signals are connected after the pages are built, because adding tabs already changes the
  // current page and would call edtBookChange before its fields exist.
  TOrderForm* o = &Owner;
  ui::Connect(lstOrders, &QListWidget::itemClicked, Root, [o] { o->lstOrdersClick(); });
  ui::Connect(lstOrders, &QListWidget::itemDoubleClicked, Root, [o] { o->lstOrdersDblClick(); });
  // Moving the selection with the keys clicks the list too; the program's own selection not.
  ui::Connect(lstOrders, &QListWidget::currentRowChanged, Root, [this, o](int) {
    if (lstOrders->hasFocus()) o->lstOrdersClick();
  });
  // One handler serves the three buttons and tells them apart by the pointer passed here.
  for (QPushButton* b : {btnSearches, btnDelete, btnRefresh})
    ui::Connect(b, &QPushButton::clicked, Root, [o, b] { o->btnNewClick(b); });
  ui::Connect(btnImages, &QPushButton::clicked, Root, [o] { o->btnImagesClick(); });
  ui::Connect(btnOrders, &QPushButton::clicked, Root, [o] { o->btnOrdersClick(); });
  ui::Connect(btnVeiwImages, &QPushButton::clicked, Root, [o] { o->btnVeiwImagesClick(); });
  // With automatic exclusivity off, a click on the checked button unchecks it. Passing true for
  // checked sets it again, so a click cannot leave its own button off.
  ui::Connect(btnBookPage, &QRadioButton::clicked, Root,
              [o] { o->SetQuickChecked(false, true, true); });
  ui::Connect(btnDocument, &QRadioButton::clicked, Root,
              [o] { o->SetQuickChecked(true, true, true); });
  // Text set by the program raises this signal too, so the View button also follows such changes.
  for (QLineEdit* e : {edtBook, EdtPage, edtDocument})
    ui::Connect(e, &QLineEdit::textChanged, Root, [o] { o->edtBookChange(); });
  ui::Connect(PageControl1, &QTabWidget::currentChanged, Root, [o] { o->edtBookChange(); });

  Owner.WatchForm();  // the form's own events, forwarded to the host's sink
}

// ---------------------------------------------------------------------------------------------
// The control

TOrderForm::TOrderForm()
    : TFormControl(IID_IOrderForm, DIID_IOrderFormEvents), form_(std::make_unique<TForm>(*this)) {
  form_->Build();
  // The fields are still empty, so this starts the View button disabled.
  edtBookChange();
  // Fired last, when the form and its button states are complete.
  events_.Fire(evOnCreate);
}

// The window is taken down in the body, while form_ and the other members still exist. The base
// class destructor would run after they are gone.
TOrderForm::~TOrderForm() { DestroyForm(); }

// Null once the window has been destroyed; this getter does not throw as Form() does.
QWidget* TOrderForm::Widget() const { return form_->Root; }

TOrderForm::TForm& TOrderForm::Form() const {
  if (!form_->Root) throw Exception("The order list's window no longer exists.");
  return *form_;
}

// ---- configuring properties ----

void TOrderForm::SetHomeURI(const std::string& value) {
  // Like the five setters after it, this stores the value and tries to load, so the host may fill
  // the properties in any order. From an empty control, the first five puts return early from
  // LoadOrders and the sixth fetches the list. Later puts fetch it again, even with an unchanged
  // value.
  HomeURI_ = value;
  LoadOrders();
}
void TOrderForm::SetLinkURI(const std::string& value) {
  LinkURI_ = value;
  LoadOrders();
}
void TOrderForm::SetCounty(const std::string& value) {
  County_ = value;
  LoadOrders();
}
void TOrderForm::SetUserName(const std::string& value) {
  // Trimmed before it is stored, so a name made of blanks counts as empty and holds back the load.
  UserName_ = text::Trim(value);
  LoadOrders();
}
void TOrderForm::SetUserId(const std::string& value) {
  UserId_ = value;
  LoadOrders();
}
void TOrderForm::SetCompany(const std::string& value) {
  Company_ = value;
  LoadOrders();
}

std::string TOrderForm::GetOrderId() const {
  std::string id = ui::FromQString(Form().edtOrderNo->text());
  // A number in the entry field wins over the list. The current row must also be selected, because
  // Qt can keep a current row that is not highlighted.
  if (id.empty()) {
    if (QListWidgetItem* item = Form().lstOrders->currentItem(); item && item->isSelected())
      id = ui::FromQString(item->text());
  }
  // The result is encoded for use in an address, so an id with reserved characters reads
  // differently from the text in the form.
  return UrlEncode(id);
}

void TOrderForm::SetOrderId(const std::string& value) {
  QListWidget* list = Form().lstOrders;
  for (int i = 0; i < list->count(); ++i) {
    // The first row that matches without regard to letter case is selected; an unknown number
    // changes nothing. The entry field is not written here, so a number standing in it is still
    // what GetOrderId returns.
    if (text::SameText(ui::FromQString(list->item(i)->text()), value)) {
      list->setCurrentRow(i);
      return;
    }
  }
}

std::unique_ptr<TSearchManagerClient> TOrderForm::NewClient(bool withOrderNumber) const {
  TConnection connection;
  connection.Compression = 1;
  connection.LinkURI = LinkURI_;
  connection.HomeURI = HomeURI_;
  connection.County = County_;
  connection.UserID = UserId_;  // the client itself names no user; its order does
  connection.OrderUserID = UserId_;
  connection.OrderUserName = UserName_;
  // Without the flag the order number and company stay unset: LoadOrders passes the company in its
  // call, and the image search names no order. The number is taken from the entry field and not
  // from the selected row.
  if (withOrderNumber) {
    connection.OrderID = ui::FromQString(Form().edtOrderNo->text());
    connection.Company = Company_;
  }
  return connection.NewClient();
}

void TOrderForm::LoadOrders() {
  // One empty property is enough to leave the list as it is, so no request goes out while the host
  // is still configuring the control.
  for (const std::string* p : {&UserName_, &HomeURI_, &LinkURI_, &County_, &UserId_, &Company_})
    if (p->empty()) return;

  // Fetched before the request, so a destroyed window throws here and the service is not asked.
  TForm& f = Form();
  auto client = NewClient(false);
  std::string answer;
  client->GetOrders(Company_, answer);
  auto setting = [&client](const char* key) { return client->GetSettings().Values(key); };

  // An absent setting reads as an empty text, and TextToBool then decides whether the button
  // shows.
  f.btnDelete->setVisible(TextToBool(setting("ShowOrderDeleteButton")));
  if (TextToBool(setting("CanSeeAllOrdersForCompany"))) {
    // The service puts one field in front of the order numbers; it is not an order.
    const auto bar = answer.find('|');
    // "ALL|A12|B7" becomes "A12|B7". An answer without a bar keeps its text and is merely trimmed.
    if (bar != std::string::npos) answer.erase(0, bar + 1);
    answer = text::Trim(answer);
  }
  // Keeps the numbers in the service's order, with the bars; only the copy made below is sorted.
  ordersAnswer_ = answer;

  // The list is a sorted list box: entries sorted ignoring letter case, equal entries all kept.
  std::string lines = answer;
  for (char& c : lines)
    if (c == '|') c = '\n';
  rtl::TStringList orders;
  // Both options are set before the text, so they apply while the lines are added: "B7|a12|B7" is
  // listed as a12, B7, B7.
  orders.SetSorted(true);
  orders.SetDuplicates(rtl::TDuplicates::dupAccept);
  orders.SetText(lines);
  // Clearing drops the selection as well, while the entry field keeps its number.
  f.lstOrders->clear();
  for (int i = 0; i < orders.Count(); ++i) f.lstOrders->addItem(ui::ToQString(orders[i]));

  f.lblDateRange->setText(ui::ToQString("County database dates from " + setting("PlantStartDate") +
                                        " to " + setting("EffectiveDate") + "."));
  // The defaults differ on purpose of the two buttons: a missing or unreadable setting hides
  // Images but leaves Searches visible.
  f.btnImages->setVisible(ReadBool(setting("AllowQuickImages"), false));
  f.btnSearches->setVisible(ReadBool(setting("EnableSMfromOrderList"), true));

  // A temporary object that turns the settings into display options; nothing of it is kept after
  // this method.
  TCriteria criteria(nullptr);
  client->ApplySettingsToCriteria(criteria);
  f.btnBookPage->setEnabled(TextToBool(criteria.DisplayOptions().SearchByBook()));
  f.btnDocument->setEnabled(TextToBool(criteria.DisplayOptions().SearchByDoc()));
  // The order decides the outcome. When both kinds are allowed, Document is checked first and then
  // gives way to Book/Page. When just Document is allowed, the second call merely unchecks
  // Book/Page and leaves Document on. When neither is, both end up unchecked.
  SetQuickChecked(true, f.btnDocument->isEnabled());
  SetQuickChecked(false, f.btnBookPage->isEnabled());
}

void TOrderForm::FireRequest(const char* act) {
  // Set before the event because the host reads it while handling the event. The different actions
  // share this one event, and Act is what tells them apart.
  Act = act;
  events_.Fire(evOnDblClick);
}

void TOrderForm::ShowActionError(const std::exception& e) {
  ui::Ui().MessageBox(e.what(), ui::ApplicationTitle(), ui::mbOK, ui::TMsgDlgType::mtError);
}

// ---- orders page ----

void TOrderForm::lstOrdersClick() {
  // There is no current row after the list was cleared; the entry field then keeps its text.
  if (QListWidgetItem* item = Form().lstOrders->currentItem())
    Form().edtOrderNo->setText(item->text());
}

void TOrderForm::lstOrdersDblClick() {
  // The wait cursor covers the host's work, which runs inside the event.
  ui::TBusyCursor busy;
  FireRequest("SearchManager");
}

void TOrderForm::btnNewClick(QWidget* sender) {
  TForm& f = Form();
  const std::string orderNo = ui::FromQString(f.edtOrderNo->text());
  // Searches without a number does nothing and says nothing. Refresh passes both tests, since it
  // needs no number.
  if (sender == f.btnSearches && orderNo.empty()) return;
  if (sender == f.btnDelete && orderNo.empty()) {
    // Deleting "no order" would send an empty number to the service.
    ui::Ui().MessageDlg(kNoOrderToDelete, ui::TMsgDlgType::mtWarning, ui::mbOK);
    return;
  }

  // Held in an optional so that the wait cursor can be ended before a message appears; on an early
  // return its destructor ends it.
  std::optional<ui::TBusyCursor> busy(std::in_place);
  try {
    if (sender == f.btnRefresh) {
      FireRequest("Refresh");
    } else if (sender == f.btnDelete) {
      if (ui::Ui().MessageDlg(kAskDelete, ui::TMsgDlgType::mtWarning, ui::mbYesNo) != ui::mrYes)
        return;
      // The client lasts for this statement only. If the call throws, the success message and the
      // refresh are skipped and the error is shown instead.
      NewClient(true)->DeleteOrder();
      busy.reset();
      ui::Ui().ShowMessage(kDeleted);
      // The list is not fetched here; the host is told to refresh and decides how.
      FireRequest("Refresh");
    } else if (sender == f.btnSearches) {
      for (int i = 0; i < f.lstOrders->count(); ++i) {
        // Letter case counts here, unlike in SetOrderId. A listed number is opened at once, and
        // any other leads to the question below.
        if (ui::FromQString(f.lstOrders->item(i)->text()) == orderNo) {
          FireRequest("SearchManager");
          return;
        }
      }
      if (ui::Ui().MessageDlg(kAskCreate, ui::TMsgDlgType::mtWarning, ui::mbYesNo) != ui::mrYes)
        return;
      // The order must exist at the service before the host is told to open it; a failure here
      // goes to the handler and fires no event.
      NewClient(true)->SaveOrderInfo();
      busy.reset();
      FireRequest("SearchManager");
    }
  } catch (const std::exception& e) {
    // Ends the wait cursor before the error box opens and waits for the user.
    busy.reset();
    ShowActionError(e);
  }
}

void TOrderForm::btnImagesClick() {
  Form().PageControl1->setCurrentWidget(Form().tabImages);
  // The page signal comes only when the page really changes, so the button state is also refreshed
  // directly.
  edtBookChange();
}

void TOrderForm::btnOrdersClick() { Form().PageControl1->setCurrentWidget(Form().tabOrders); }

// ---- quick images ----

void TOrderForm::SetQuickChecked(bool document, bool checked, bool clicked) {
  QRadioButton* button = document ? Form().btnDocument : Form().btnBookPage;
  QRadioButton* other = document ? Form().btnBookPage : Form().btnDocument;
  // Read before the button is changed, so that a button which was already checked can be told from
  // one that has just become so.
  const bool was = button->isChecked();
  button->setChecked(checked);
  // Unchecking leaves the other button alone, which is how both can end up off.
  if (!checked) return;
  other->setChecked(false);
  // A button that becomes checked clicks itself; a click by the user always counts.
  if (!was || clicked) QuickImagesClick();
}

void TOrderForm::QuickImagesClick() {
  TForm& f = Form();
  const bool bookPage = f.btnBookPage->isChecked();
  // The entry fields follow the radio buttons: with Book/Page checked, the book and page fields
  // are open and the document field is closed.
  f.edtBook->setEnabled(bookPage);
  f.EdtPage->setEnabled(bookPage);
  f.edtDocument->setEnabled(f.btnDocument->isChecked());
  // The View button depends on which radio button is checked, so it is worked out again even
  // though no text changed.
  edtBookChange();
}

void TOrderForm::edtBookChange() {
  TForm& f = Form();
  // Blanks alone do not count as a filled field.
  auto filled = [](QLineEdit* e) { return !text::Trim(ui::FromQString(e->text())).empty(); };
  // Only the fields of the checked kind count: a document number left over from before does not
  // enable View while Book/Page is checked. Either book or page is enough here; the click itself
  // asks for both.
  const bool enable = (f.btnBookPage->isChecked() && (filled(f.edtBook) || filled(f.EdtPage))) ||
                      (f.btnDocument->isChecked() && filled(f.edtDocument));
  f.btnVeiwImages->setEnabled(enable);
}

void TOrderForm::btnVeiwImagesClick() {
  TForm& f = Form();
  const bool bookPage = f.btnBookPage->isChecked();
  const std::string book = ui::FromQString(f.edtBook->text());
  const std::string page = ui::FromQString(f.EdtPage->text());
  const std::string document = ui::FromQString(f.edtDocument->text());
  // A book search needs both numbers and a document search needs its one; otherwise the click ends
  // without a message.
  if (bookPage ? (book.empty() || page.empty()) : document.empty()) return;

  try {
    std::string answer;
    const char* kind = bookPage ? "Book/Page" : "Document Number";
    {
      // The inner block ends the client before a message is shown or the host starts its own work
      // in the event.
      auto client = NewClient(false);
      if (bookPage) client->QuickImageSearch(book, page, answer, "");
      else client->QuickImageSearch("", "", answer, document);
    }
    if (answer == kNotFound) {
      ui::Ui().MessageDlg(std::string(kind) + " not found", ui::TMsgDlgType::mtInformation,
                          ui::mbOK);
      return;
    }
    // Stored before the event, since the host reads the id while it handles "ViewImage".
    ImageID = answer;
    FireRequest("ViewImage");
  } catch (const std::exception& e) {
    ShowActionError(e);
  }
}

// ---------------------------------------------------------------------------------------------
// Dispatch interface, coclass and unit

const com::TDispatchTable& TOrderForm::Table() const {
  // Built once, at the first call, and shared by all controls of this class. That is why the
  // functions below receive the control as an argument and capture no object.
  static const com::TDispatchTable table = [] {
    com::TDispatchTable t("IOrderForm");
    using V = com::Variant;
    using F = TOrderForm;
    // Turns a pair of plain functions on strings into the getter and setter on variants that the
    // table stores. The function pointers are copied into the closures, so these stay valid after
    // this helper is gone.
    auto text = [](std::string (*get)(F&), void (*put)(F&, const std::string&)) {
      return std::make_pair(
          std::function<V(F&)>([get](F& o) { return V::FromAnsi(get(o)); }),
          std::function<void(F&, const V&)>([put](F& o, const V& v) { put(o, v.ToAnsi()); }));
    };
    com::TDispatchBuilder<F> b(t);
    auto own = [&](const char* name, com::DispId id, std::string (*get)(F&),
                   void (*put)(F&, const std::string&)) {
      auto [g, p] = text(get, put);
      b.Property(name, id, g, p);
    };
    // Hosts may have bound to these numbers instead of the names, so an id must stay with its
    // property.
    own(
        "HomeURI", 15, [](F& o) { return o.HomeURI_; },
        [](F& o, const std::string& v) { o.SetHomeURI(v); });
    // Bound straight to the member: a put just stores the text, whereas the properties with their
    // own setters also try to load the orders.
    b.Text("Act", 16, &F::Act);
    own(
        "OrderId", 17, [](F& o) { return o.GetOrderId(); },
        [](F& o, const std::string& v) { o.SetOrderId(v); });
    own(
        "UserName", 18, [](F& o) { return o.UserName_; },
        [](F& o, const std::string& v) { o.SetUserName(v); });
    own(
        "County", 19, [](F& o) { return o.County_; },
        [](F& o, const std::string& v) { o.SetCounty(v); });
    own(
        "LinkURI", 20, [](F& o) { return o.LinkURI_; },
        [](F& o, const std::string& v) { o.SetLinkURI(v); });
    b.Text("ImageID", 201, &F::ImageID);
    own(
        "UserId", 202, [](F& o) { return o.UserId_; },
        [](F& o, const std::string& v) { o.SetUserId(v); });
    own(
        "Company", 203, [](F& o) { return o.Company_; },
        [](F& o, const std::string& v) { o.SetCompany(v); });

    // Standard properties of the form.
    ui::TFormMembers form;
    // Goes through Form(), so a standard property used after the window is gone throws instead of
    // following a null pointer.
    form.Form = [](ui::TFormControl& o) -> QWidget& { return *static_cast<F&>(o).Form().Root; };
    AddFormMembers(t, form);
    return t;
  }();
  return table;
}

namespace {
// Both functions below read this one record, so the described class and the registered one cannot
// differ in their ids.
const ui::TControlClass kOrderFormClass{"OrderForm", CLSID_OrderForm, IID_IOrderForm,
                                        DIID_IOrderFormEvents, "OrderFormImpl1"};
}  // namespace

com::TCoClassInfo OrderFormCoClass() { return ui::CoClassOf(kOrderFormClass); }

// Adds the unit to the list; the class can be created once the controls' stage has initialized.
void RegisterOrderFormUnit() { ui::AddControlUnit(kOrderFormClass, ui::CreatorOf<TOrderForm>()); }

}  // namespace corvinel
