/*
 * Runs the tabbed criteria editor: it shows a TCriteria in the controls, decides when a search may
 * start, and reads the controls back. The owner sets Criteria before display, which fills every
 * page from the first index and keeps the client and the dialog for the later handlers. Edits lead
 * to AnyChange, which fills in default dates and switches the dialog's OK button. Retrieve
 * rebuilds the indexes from the current tab alone, so the open page decides the search type. Name
 * lookup, preview and land validation all start with Retrieve and therefore work on what is on
 * screen.
 */
#include "searchmanager/criteria/CriteriaFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "client/DebugLog.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/criteria/AcreageFrame.h"
#include "searchmanager/criteria/AddressFrame.h"
#include "searchmanager/criteria/CriteriaControls.h"
#include "searchmanager/criteria/LandFrame.h"
#include "searchmanager/criteria/LandSelectWindow.h"
#include "searchmanager/criteria/NameVariationsWindow.h"
#include "searchmanager/criteria/PhoneBookSelectWindow.h"
#include "searchmanager/criteria/SearchWindow.h"
#include "searchmanager/criteria/VLMainWindow.h"
#include "searchmanager/criteria/ValidateFailSelectWindow.h"

namespace corvinel {
namespace {

using ui::FromQString;
using ui::ToQString;

constexpr const char* kVolumeHint =
    "Type in the volume number.  Use commas to select multiples, double-dash to select a range";
constexpr const char* kPageHint =
    "Type in the page number.  Use commas to select multiples, double-dash to select a range";
constexpr const char* kDocHint =
    "Type in the document number.  Use commas to select multiples, double-dash to select a range";
constexpr const char* kNamesHint =
    "Type in last name (JONES) or full name (JONES, CORBIN).  Use \"%\" as a wildcard.";
// What a date field displays while nothing is typed: the two slashes with blanks in the digit
// places, ten characters in all. AnyChange compares with it to find an untouched field, so it must
// match the input mask.
constexpr const char* kEmptyMask = "  /  /    ";

// The land fields that say nothing by themselves about where to search.
constexpr int kLandTypeField = 6;
constexpr int kQuartersField = 23;

// The Arb page's township drawing.
constexpr QSize kAcreageSize(336, 336);

QLineEdit* MakeEdit(QWidget* parent, const char* name, const char* hint = nullptr) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (hint) edit->setToolTip(QString::fromLatin1(hint));
  return edit;
}

// A drop-down the user may also type into.
QComboBox* MakeList(QWidget* parent, const char* name) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(true);
  // Pressing Enter on typed text would otherwise add that text to the list as a new entry.
  list->setInsertPolicy(QComboBox::NoInsert);
  return list;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QCheckBox(QString::fromLatin1(caption), parent);
  box->setObjectName(name);
  return box;
}

QLineEdit* MakeDateEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // The character after the semicolon is the blank shown in unfilled places. A "#" place may stay
  // empty, so a half-typed date can stand in the field and has to be checked when it is read.
  edit->setInputMask("##/##/####; ");
  // Measured with one digit more than a full date, plus 12 pixels for the frame, so the last digit
  // is not clipped.
  edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance("00/00/00000") + 12);
  return edit;
}

// Caption above control, in column Column of the grid's row pair Row.
void AddField(QGridLayout* grid, int row, int column, const char* caption, QWidget* control,
              int span = 1) {
  auto* label = new QLabel(QString::fromLatin1(caption), control->parentWidget());
  label->setBuddy(control);
  // Every field row takes two grid rows: row 0 uses 0 and 1, row 1 uses 2 and 3. A widget added to
  // such a grid directly has to be numbered past the pairs in use.
  grid->addWidget(label, 2 * row, column, 1, span);
  grid->addWidget(control, 2 * row + 1, column, 1, span);
}

// A page whose fields stand in one grid at the top left.
QGridLayout* PageGrid(QWidget* page) {
  auto* outer = new QVBoxLayout(page);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(2);
  outer->addLayout(grid);
  // The stretch takes up the spare height, so the fields stay at the top when the page grows.
  outer->addStretch(1);
  return grid;
}

std::string Text(const QLineEdit* edit) { return FromQString(edit->text()); }
std::string Text(const QComboBox* list) { return FromQString(list->currentText()); }
void SetText(QLineEdit* edit, const std::string& value) { edit->setText(ToQString(value)); }
// Sets only the text, so a stored value shows even when the list has no such entry or has not been
// filled yet.
void SetText(QComboBox* list, const std::string& value) { list->setEditText(ToQString(value)); }

bool Filled(std::string_view value) { return !text::Trim(value).empty(); }

// A date field's text from a stored date: "mm/dd/yyyy" when it is a date, else empty.
std::string DateFieldText(const std::string& stored) {
  if (stored.empty()) return {};
  const rtl::TDateTime date = TextToDate(stored);
  // A zero date stands for text that is no date; it gives an empty field instead of the calendar's
  // day zero.
  return date != 0 ? DateToText(date) : std::string();
}

// The lines of a list's text joined by "," (one trailing comma).
std::string CommaList(const rtl::TStringList* list) {
  // A list that was never assigned counts as an empty one, so callers need not test the pointer.
  // Entries "A" and "B" come out as "A,B,".
  if (!list || list->Count() == 0) return {};
  return text::StringReplace(list->Text(), "\r\n", ",", true);
}

// Replaces a list's entries and keeps the text typed or loaded into it.
void FillList(QComboBox* list, const rtl::TStringList& items) {
  // Clearing wipes the edit text, and filling an empty list selects its first entry. The text is
  // saved here and put back at the end, or a loaded value would be replaced by the first pick-list
  // entry.
  const QString kept = list->currentText();
  QStringList entries;
  entries.reserve(items.Count());
  for (int i = 0; i < items.Count(); ++i) entries << ToQString(items[i]);
  list->clear();
  list->addItems(entries);
  list->setEditText(kept);
}

// Follows the same rule as FillList: the target gets new entries but keeps its own text.
void CopyItems(const QComboBox* from, QComboBox* to) {
  const QString kept = to->currentText();
  to->clear();
  for (int i = 0; i < from->count(); ++i) to->addItem(from->itemText(i));
  to->setEditText(kept);
}

// A button's action; its failure is shown as the host's message loop would, the dialog stays.
void OnClick(QPushButton* button, QObject* context, std::function<void()> action) {
  ui::Connect(button, &QPushButton::clicked, context, [action = std::move(action)] {
    // An exception must not travel out of a slot into Qt's event loop, so anything derived from
    // std::exception ends here in a message box.
    try {
      action();
    } catch (const std::exception& e) {
      ShowActionFailure(e);
    }
  });
}

}  // namespace

TfraCriteria::TfraCriteria(QWidget* parent) : QWidget(parent) {
  setObjectName("fraCriteria");
  tabSearch = new QTabWidget(this);
  tabSearch->setObjectName("tabSearch");
  // Tabs appear in the order of these calls. Code elsewhere finds a page by its widget and not by
  // a fixed number, so the order can change freely.
  auto page = [this](const char* name, const char* caption) {
    auto* tab = new QWidget(tabSearch);
    tab->setObjectName(name);
    tabSearch->addTab(tab, QString::fromLatin1(caption));
    return tab;
  };
  tsName = page("tsName", "Name");
  tsLand = page("tsLand", "Land");
  tsAddress = page("tsAddress", "Address");
  tsBook = page("tsBook", "Book");
  tsDoc = page("tsDoc", "Doc #");
  tsRelated = page("tsRelated", "Related");
  tsDTAPN = page("tsDTAPN", "Tax");
  tsDTArb = page("tsDTArb", "Arb");

  // The builders put their controls on the pages made above, and the two Show calls further down
  // need the controls the builders make. WireChanges comes last so that starting values set during
  // the build do not run AnyChange on a half-built frame.
  BuildNamePage();
  BuildOtherPages();
  BuildAdvancedPanel();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(tabSearch, 1);
  layout->addWidget(panAdvanced);
  ShowAdvanced(false);
  ShowPercent(false);
  WireChanges();
}

TfraCriteria::~TfraCriteria() = default;

void TfraCriteria::BuildNamePage() {
  auto* lblNames = new QLabel("Names", tsName);
  memNames = new QPlainTextEdit(tsName);
  memNames->setObjectName("memNames");
  memNames->setToolTip(QString::fromLatin1(kNamesHint));
  memNames->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memNames->setLineWrapMode(QPlainTextEdit::NoWrap);
  memNames->setTabChangesFocus(true);
  lblNames->setBuddy(memNames);
  // The names box is no line edit, so a typing limit would have no effect on it; only the
  // upper-case rule is asked for.
  SetTypingRules(memNames, this, true);

  panAdvName = new QWidget(tsName);
  panAdvName->setObjectName("panAdvName");
  // The order of the captions is part of the data format: display and Retrieve translate index 1
  // to "GRANTOR", 2 to "GRANTEE" and everything else to no restriction. The source group works the
  // same way with "GENERAL" and "LAND".
  rgpNameType =
      new TRadioGroup(panAdvName, "rgpNameType", "Type", {"All", "Grantor", "Grantee"}, 1);
  rgpSource = new TRadioGroup(panAdvName, "rgpSource", "Source", {"All", "General", "Land"}, 1);
  rgpNameType->SetItemIndex(0);
  rgpSource->SetItemIndex(0);

  grpNameMatching = new QGroupBox("Matching", panAdvName);
  grpNameMatching->setObjectName("grpNameMatching");
  chkPhoneBook = MakeCheck(grpNameMatching, "chkPhoneBook", "Phone Book");
  chkPhoneBook->setVisible(false);
  chkSoundex = MakeCheck(grpNameMatching, "chkSoundex", "Soundex");
  lblPercent = new QLabel("Percent", grpNameMatching);
  lblPercent->setObjectName("lblPercent");
  spinPercent = new QSpinBox(grpNameMatching);
  spinPercent->setObjectName("spinPercent");
  // The range also limits loaded values: a stored 150 would show as 100.
  spinPercent->setRange(0, 100);
  spinPercent->setValue(100);
  lblPercent->setBuddy(spinPercent);
  chkInitial = MakeCheck(grpNameMatching, "chkInitial", "Initial");
  chkNickName = MakeCheck(grpNameMatching, "chkNickName", "Nickname");
  chkLegacy = MakeCheck(grpNameMatching, "chkLegacy", "Legacy");
  btnPreview = new QPushButton("&Preview", grpNameMatching);
  btnPreview->setObjectName("btnPreview");
  btnPhoneBook = new QPushButton("Name &Lookup", grpNameMatching);
  btnPhoneBook->setObjectName("btnPhoneBook");
  chkSearchBlanks = MakeCheck(grpNameMatching, "chkSearchBlanks", "Search Blank First Name");
  // Push buttons in a dialog are auto-default, so Enter in a nearby field could start a preview or
  // a lookup. Switching this off prevents that.
  for (QPushButton* button : {btnPreview, btnPhoneBook}) button->setAutoDefault(false);
  // Hidden percent controls keep their place, so the box does not jump.
  for (QWidget* w : std::initializer_list<QWidget*>{lblPercent, spinPercent, chkPhoneBook}) {
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }

  auto* matching = new QGridLayout(grpNameMatching);
  matching->setVerticalSpacing(4);
  matching->addWidget(chkSoundex, 0, 0);
  auto* percent = new QHBoxLayout;
  percent->addWidget(lblPercent);
  percent->addWidget(spinPercent);
  percent->addStretch(1);
  matching->addLayout(percent, 0, 1);
  matching->addWidget(chkPhoneBook, 0, 2);
  matching->addWidget(chkInitial, 1, 0);
  matching->addWidget(chkNickName, 1, 1);
  matching->addWidget(chkLegacy, 1, 2);
  matching->addWidget(chkSearchBlanks, 2, 0, 1, 3);
  matching->addWidget(btnPreview, 3, 0);
  matching->addWidget(btnPhoneBook, 3, 1);
  matching->setColumnStretch(3, 1);

  auto* advanced = new QHBoxLayout(panAdvName);
  advanced->setContentsMargins(0, 0, 0, 0);
  advanced->addWidget(rgpNameType);
  advanced->addWidget(rgpSource);
  advanced->addWidget(grpNameMatching, 1);

  auto* layout = new QVBoxLayout(tsName);
  layout->addWidget(lblNames);
  layout->addWidget(memNames, 1);
  layout->addWidget(panAdvName);

  OnClick(btnPreview, this, [this] { btnPreviewClick(); });
  // Inside the dialog the click goes to the dialog's handler; without a dialog the frame does the
  // lookup itself. The Validate button follows the same pattern.
  OnClick(btnPhoneBook, this, [this] {
    if (Search) Search->fraCriteriabtnPhoneBookClick();
    else btnPhoneBookClick();
  });
  // toggled fires for setChecked as well as for the user, so display also runs these handlers
  // while it loads the options, and its order of steps has to allow for that.
  ui::Connect(chkSoundex, &QCheckBox::toggled, this, [this] { chkSoundexClick(); });
  ui::Connect(chkLegacy, &QCheckBox::toggled, this, [this] { chkLegacyClick(); });
}

void TfraCriteria::BuildOtherPages() {
  // Land: the land entry frame, built from the county's layout when the criteria are shown. Its
  // fields stand where the layout puts them; a layout larger than the page scrolls.
  sbxLand = new QScrollArea(tsLand);
  sbxLand->setObjectName("sbxLand");
  sbxLand->setFrameShape(QFrame::NoFrame);
  sbxLand->setWidgetResizable(true);
  // Created without a parent because setWidget hands it to the scroll area, which then owns and
  // deletes it.
  fraLand = new TfraLand;
  sbxLand->setWidget(fraLand);
  btnValidateLand = new QPushButton("&Validate", tsLand);
  btnValidateLand->setObjectName("btnValidateLand");
  btnValidateLand->setAutoDefault(false);
  // Shown by the dialog when the county validates lands.
  btnValidateLand->setVisible(false);
  auto* land = new QVBoxLayout(tsLand);
  land->setContentsMargins(4, 4, 4, 4);  // room for a county layout as wide as the page
  land->addWidget(sbxLand, 1);
  land->addWidget(btnValidateLand, 0, Qt::AlignRight);
  ui::Connect(fraLand, &TfraLand::AnyChange, this, [this] { AnyChange(); });
  OnClick(btnValidateLand, this, [this] {
    if (Search) Search->fraCriteriabtnValidateLandClick();
    else btnValidateLandClick();
  });

  fraAddress = new TfraAddress(tsAddress);
  fraAddress->setMinimumSize(404, 160);
  auto* address = new QVBoxLayout(tsAddress);
  address->addWidget(fraAddress, 0, Qt::AlignLeft | Qt::AlignTop);
  address->addStretch(1);

  cmbBookType = MakeList(tsBook, "cmbBookType");
  edtBook = MakeEdit(tsBook, "edtBook", kVolumeHint);
  edtPage = MakeEdit(tsBook, "edtPage", kPageHint);
  // PageGrid installs the page's layout, so it is called once per page and the returned grid takes
  // all the fields.
  QGridLayout* book = PageGrid(tsBook);
  AddField(book, 0, 0, "Book Type", cmbBookType);
  AddField(book, 0, 1, "Book", edtBook);
  AddField(book, 0, 2, "Page", edtPage);
  book->setColumnStretch(3, 1);
  for (QWidget* w : {static_cast<QWidget*>(cmbBookType), static_cast<QWidget*>(edtBook),
                     static_cast<QWidget*>(edtPage)})
    w->setMinimumWidth(150);

  edtDoc = MakeEdit(tsDoc, "edtDoc", kDocHint);
  edtDoc->setMinimumWidth(200);
  QGridLayout* doc = PageGrid(tsDoc);
  AddField(doc, 0, 0, "Doc #", edtDoc);
  doc->setColumnStretch(1, 1);

  cmbRBookType = MakeList(tsRelated, "cmbRBookType");
  edtRBook = MakeEdit(tsRelated, "edtRBook", kVolumeHint);
  edtRPage = MakeEdit(tsRelated, "edtRPage", kPageHint);
  edtRDoc = MakeEdit(tsRelated, "edtRDoc", kPageHint);
  cmbRDocType = MakeList(tsRelated, "cmbRDocType");
  QGridLayout* related = PageGrid(tsRelated);
  AddField(related, 0, 0, "Book Type", cmbRBookType);
  AddField(related, 0, 1, "Book #", edtRBook);
  AddField(related, 0, 2, "Page #", edtRPage);
  AddField(related, 1, 0, "Doc #", edtRDoc);
  AddField(related, 1, 1, "Doc Type", cmbRDocType);
  related->setColumnStretch(3, 1);
  for (QWidget* w :
       std::initializer_list<QWidget*>{cmbRBookType, edtRBook, edtRPage, edtRDoc, cmbRDocType})
    w->setMinimumWidth(150);
  // Keys typed into an editable list arrive at the line edit inside it, so the rules go there; on
  // the list itself they would see nothing. The limit of 20 binds typing only, and a longer stored
  // value stays whole.
  SetTypingRules(cmbBookType->lineEdit(), this, false, 20);
  SetTypingRules(cmbRBookType->lineEdit(), this, true, 20);
  SetTypingRules(cmbRDocType->lineEdit(), this, true, 20);
  for (QLineEdit* edit : {edtBook, edtPage, edtDoc}) SetTypingRules(edit, this, true);
  for (QLineEdit* edit : {edtRBook, edtRPage, edtRDoc}) SetTypingRules(edit, this, true, 15);

  edtDTAPN = MakeEdit(tsDTAPN, "edtDTAPN");
  edtDTAPN->setMinimumWidth(200);
  QGridLayout* apn = PageGrid(tsDTAPN);
  AddField(apn, 0, 0, "APN", edtDTAPN);
  apn->setColumnStretch(1, 1);

  edtDTTownship = MakeEdit(tsDTArb, "edtDTTownship");
  edtDTRange = MakeEdit(tsDTArb, "edtDTRange");
  edtDTArb = MakeEdit(tsDTArb, "edtDTArb");
  fraAcreage = new TfraAcreage(tsDTArb);
  fraAcreage->setObjectName("fraAcreage");
  fraAcreage->setMinimumSize(kAcreageSize);
  cbAutoChain = MakeCheck(tsDTArb, "cbAutoChain", "Use Autochain");
  QGridLayout* arb = PageGrid(tsDTArb);
  AddField(arb, 0, 0, "Township", edtDTTownship);
  AddField(arb, 0, 1, "Range", edtDTRange);
  AddField(arb, 0, 2, "Arb Number", edtDTArb);
  // The field pair above fills grid rows 0 and 1, so the drawing starts at row 2 and spans the
  // three field columns.
  arb->addWidget(fraAcreage, 2, 0, 1, 3, Qt::AlignLeft);
  arb->addWidget(cbAutoChain, 3, 0, 1, 3);
  arb->setColumnStretch(3, 1);
  for (QLineEdit* edit : {edtDTTownship, edtDTRange, edtDTArb}) edit->setMinimumWidth(120);
}

void TfraCriteria::BuildAdvancedPanel() {
  panAdvanced = new QWidget(this);
  panAdvanced->setObjectName("panAdvanced");
  mskFrom = MakeDateEdit(panAdvanced, "mskFrom");
  mskTo = MakeDateEdit(panAdvanced, "mskTo");
  // Lets eventFilter catch F5 in this field. The From field gets no filter and has no such
  // shortcut.
  mskTo->installEventFilter(this);
  // display and Retrieve rely on this order: 0 is all documents, 1 conveyances, 2 encumbrances.
  rgpDocTypes = new TRadioGroup(panAdvanced, "rgpDocTypes", "Types",
                                {"All Documents", "Conveyances", "Encumbrances"}, 3);
  rgpDocTypes->SetItemIndex(0);
  lblInstrType = new QLabel("Limit by Instrument Type:", panAdvanced);
  lblInstrType->setObjectName("lblInstrType");
  cmbInstrType = MakeList(panAdvanced, "cmbInstrType");
  cmbInstrType->setMinimumWidth(150);
  lblInstrType->setBuddy(cmbInstrType);
  SetTypingRules(cmbInstrType->lineEdit(), this, true, 20);
  cbIncludeOrders = MakeCheck(panAdvanced, "cbIncludeOrders", "Include Orders");
  cbIncludeOrders->setVisible(false);
  // The chosen index itself is stored as a number in UseAR, so reordering or inserting captions
  // would change the meaning of saved criteria.
  rgpAandRs =
      new TRadioGroup(panAdvanced, "rgpAandRs", "Assignments and Releases",
                      {"Disable", "Include", "Include (Filter Land)", "No Related Grouping"}, 4);
  rgpAandRs->SetItemIndex(0);
  cbNullArbs = MakeCheck(panAdvanced, "cbNullArbs", "Include Null Arbs");
  cbExactLegal = MakeCheck(panAdvanced, "cbExactLegal", "Display Exact Legal");

  auto* dates = new QHBoxLayout;
  auto* fromLabel = new QLabel("Filed From", panAdvanced);
  fromLabel->setBuddy(mskFrom);
  auto* toLabel = new QLabel("To", panAdvanced);
  toLabel->setBuddy(mskTo);
  dates->addWidget(fromLabel);
  dates->addWidget(mskFrom);
  dates->addSpacing(8);
  dates->addWidget(toLabel);
  dates->addWidget(mskTo);
  dates->addSpacing(16);
  dates->addWidget(cbIncludeOrders);
  dates->addWidget(cbNullArbs);
  dates->addWidget(cbExactLegal);
  dates->addStretch(1);

  auto* instr = new QHBoxLayout;
  instr->addWidget(lblInstrType);
  instr->addWidget(cmbInstrType);
  instr->addStretch(1);

  auto* layout = new QVBoxLayout(panAdvanced);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addLayout(dates);
  layout->addWidget(rgpDocTypes);
  layout->addLayout(instr);
  layout->addWidget(rgpAandRs);

  // Assigned after the first SetItemIndex, so that call runs no handler; none is needed, as the
  // instrument list starts enabled.
  rgpDocTypes->OnClick = [this] { rgpDocTypesClick(); };
}

void TfraCriteria::WireChanges() {
  // One handler without arguments serves signals of different signatures, because a connected
  // function may take fewer arguments than the signal sends.
  auto change = [this] { AnyChange(); };
  // Switching tabs counts as a change because only the current page decides whether there is
  // something to search by.
  ui::Connect(tabSearch, &QTabWidget::currentChanged, this, change);
  ui::Connect(memNames, &QPlainTextEdit::textChanged, this, change);
  for (QLineEdit* edit : {edtBook, edtPage, edtDoc, edtRBook, edtRPage, edtRDoc, edtDTAPN,
                          edtDTTownship, edtDTRange, edtDTArb, mskFrom, mskTo})
    ui::Connect(edit, &QLineEdit::textChanged, this, change);
  // Typing and picking an entry both change the edit text, so this one signal covers both. The
  // address lists below cannot be typed into and report a changed index instead.
  for (QComboBox* list : {cmbBookType, cmbRBookType, cmbRDocType, cmbInstrType})
    ui::Connect(list, &QComboBox::editTextChanged, this, change);
  for (QLineEdit* edit :
       {&fraAddress->edtStreetNo(), &fraAddress->edtStreetName(), &fraAddress->edtUnitNumber(),
        &fraAddress->edtCity(), &fraAddress->edtZip()})
    ui::Connect(edit, &QLineEdit::textChanged, this, change);
  for (QComboBox* list : {&fraAddress->cbStreetDirection(), &fraAddress->cbStreetType(),
                          &fraAddress->cbUnitType(), &fraAddress->cbState()})
    ui::Connect(list, &QComboBox::currentIndexChanged, this, change);
}

bool TfraCriteria::eventFilter(QObject* watched, QEvent* event) {
  // F5 in the To field enters today's date. Returning true ends the key there, so nothing else
  // reacts to it.
  if (watched == mskTo && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F5) {
    SetText(mskTo, DateToText(rtl::Date()));
    return true;
  }
  if (ApplyTypingRules(watched, event)) return true;
  return QWidget::eventFilter(watched, event);
}

std::string TfraCriteria::MaskText(const QLineEdit* Edit) {
  // With an input mask, text() drops the blanks, so an empty date would read as "//" and a gap
  // would shift the digits. displayText keeps all ten places.
  return FromQString(Edit->displayText());
}

// ---------------------------------------------------------------------------------------------
// Showing the criteria

void TfraCriteria::display(TSearchManagerClient& AClient, TfrmSearch* Dialog) {
  TDebuggingModule log;
  log.Log("Entering fraCriteria.display");
  Search = Dialog;
  // Criteria and its search options must already be set; both are used from here on without a null
  // test.
  TSearchOptions& options = *Criteria->SearchOptions();
  const TDisplayOptions& shown = Criteria->DisplayOptions();
  TSearchManagerClient& client = AClient;
  rtl::TStringList& settings = client.GetSettings();

  // Offers the county's state when none is chosen yet. This comes before the record is loaded, so
  // an address in the criteria replaces it further down.
  if (TextToBool(settings.Values("AutoPopulateState"))) {
    std::unique_ptr<TCounty> county = client.GetCountyInfo(client.County);
    std::string fips = county->FipsState(), name, abbreviation;
    client.GetStateInfo(fips, name, abbreviation);
    if (fraAddress->GetState().empty()) fraAddress->SetState(abbreviation);
  }

  struct TPage {
    QWidget* Tab;
    const char* Name;
    const std::string& Option;
    const char* SearchType;
  };
  // Pairs each page with the option that shows it and the search type that opens it. The search
  // types are the same texts Retrieve writes, so a change on one side needs the same change on the
  // other.
  const TPage pages[] = {
      {tsName, "tsName", shown.SearchByName(), "NAME"},
      {tsLand, "tsLand", shown.SearchByLand(), "LEGAL"},
      {tsAddress, "tsAddress", shown.SearchByAddress(), "ADDRESS"},
      {tsBook, "tsBook", shown.SearchByBook(), "BOOK"},
      {tsDoc, "tsDoc", shown.SearchByDoc(), "DOC"},
      {tsRelated, "tsRelated", shown.SearchByRelated(), "RELATED"},
      {tsDTAPN, "tsDTAPN", shown.SearchByDTTax(), "DATA TREE APN"},
      {tsDTArb, "tsDTArb", shown.SearchByDTArb(), "DATA TREE ARB"},
  };
  for (const TPage& page : pages) {
    const bool visible = TextToBool(page.Option);
    tabSearch->setTabVisible(tabSearch->indexOf(page.Tab), visible);
    log.Log(std::string(page.Name) + ".TabVisible " + BoolToText(visible));
  }
  // Runs after all tabs have been shown or hidden, because ShowTab makes its page visible even
  // when the options hide it. Stored criteria can thus still be opened on a page that is switched
  // off.
  for (const TPage& page : pages)
    if (Criteria->SearchType() == page.SearchType) ShowTab(page.Tab);

  // Kept for the later button handlers and for LoadPickLists at the end, so the client has to
  // outlive this frame's use of it.
  Client = &client;
  ValidationView = false;
  fraLand->Quiet = ValidationView;
  log.Log("Loading LandGrid");
  const TLFOptions none;
  // Without a layout the land page is built from empty options. Build has to come before the land
  // values below, since it creates the fields they go into.
  fraLand->Build(LFOptions ? *LFOptions : none, client, Dialog);
  log.Log("Exiting LandGrid");

  cbAutoChain->setVisible(TextToBool(shown.SearchWithAutoChain()));
  cbAutoChain->setChecked(TextToBool(options.UseAutoChain()));
  // Autochain is kept twice, in the Arb page's check box and in a land field. Both are loaded from
  // the same option, and Retrieve takes the one on the page in use.
  fraLand->SetFieldText(lftAutoChain, options.UseAutoChain());

  if (Criteria->Indexes().Count() > 0) {
    // Only the first index is shown, and likewise only its first address, land, related entry and
    // user field.
    const TIndex& R = *Criteria->Indexes().Items(0);
    QStringList names;
    for (const TParties* parties :
         {static_cast<const TParties*>(&R.Grantors()), static_cast<const TParties*>(&R.Grantees())})
      for (int i = 0; i < parties->Count(); ++i) names << ToQString(parties->Items(i)->Full());
    memNames->setPlainText(names.join('\n'));
    if (R.Addresses().Count() > 0) fraAddress->LoadAddress(*R.Addresses().Items(0));
    // Stays null when the index has no land; both the land page here and the Arb page further down
    // depend on it.
    const TLand* land = R.Lands().Count() > 0 ? R.Lands().Items(0) : nullptr;
    if (land) fraLand->DisplayLand(*land);
    if (R.Relateds().Count() > 0) {
      const TRelated& related = *R.Relateds().Items(0);
      SetText(cmbRBookType, related.RBookType());
      SetText(edtRBook, related.RBookNo());
      SetText(edtRPage, related.RPageNo());
      SetText(cmbRDocType, related.RDocType());
      SetText(edtRDoc, related.RDocNo());
    }
    SetText(cmbBookType, R.BookType());
    SetText(edtBook, R.BookNo());
    SetText(edtPage, R.PageNo());
    SetText(edtDoc, R.DocNo());
    // The APN has no field of its own in the index and travels in the first user field record;
    // Retrieve writes it to the same place.
    if (R.UserFields().Count() > 0) SetText(edtDTAPN, R.UserFields().Items(0)->sUserField5());
    if (land) {
      SetText(edtDTTownship, land->Township());
      SetText(edtDTRange, land->Range());
      SetText(edtDTArb, land->Arbs());
      TSectionMasks masks;
      // Turns the land's Sections text into masks, which the drawing then copies. Retrieve goes
      // the other way with FormatSections.
      land->ParseSections(masks);
      fraAcreage->LoadSelection(masks);
    }
  }

  // Needed even if no control changed above: with empty criteria no change signal may have fired,
  // and the OK button and the default dates still have to be set.
  AnyChange();

  chkSoundex->setChecked(TextToBool(options.UseSoundex()));
  // A blank percentage leaves the spin box as it is, at 100 after the build, where a plain
  // conversion might put another number there.
  if (Filled(options.SoundexMatchingPercent()))
    spinPercent->setValue(StrToIntLoose(options.SoundexMatchingPercent()));
  // Called directly because setChecked sends no signal when the box already had that state.
  ShowPercent(chkSoundex->isChecked());
  chkNickName->setChecked(TextToBool(options.UseNickName()));
  chkInitial->setChecked(TextToBool(options.UseInitial()));
  chkLegacy->setChecked(TextToBool(options.UseLegacy()));
  chkPhoneBook->setChecked(false);
  // Has to follow the Legacy box: ticking Legacy ticks this one through its handler, and the
  // stored value must have the last word.
  chkSearchBlanks->setChecked(TextToBool(options.SearchBlanks()));
  rgpNameType->SetItemIndex(options.NameTypes() == "GRANTOR"   ? 1
                            : options.NameTypes() == "GRANTEE" ? 2
                                                               : 0);
  rgpSource->SetItemIndex(options.Source() == "GENERAL" ? 1 : options.Source() == "LAND" ? 2 : 0);

  // For the two fixed groups the stored type list is the group's own list, so it is not shown.
  // Only in the remaining case does it hold what the user entered in the instrument type field.
  if (options.DocTypes() == "CONVEYANCES") {
    rgpDocTypes->SetItemIndex(1);
  } else if (options.DocTypes() == "ENCUMBRANCES") {
    rgpDocTypes->SetItemIndex(2);
  } else {
    rgpDocTypes->SetItemIndex(0);
    SetText(cmbInstrType, options.DocTypeList());
  }

  // Each text change runs AnyChange. When a stored date is empty and the default is switched on,
  // clearing the field makes AnyChange put the default back at once.
  SetText(mskFrom, DateFieldText(options.DateFrom()));
  SetText(mskTo, DateFieldText(options.DateTo()));

  cbNullArbs->setChecked(TextToBool(options.IncludeNullArbs()));
  log.Log("cbNullArbs.Checked: " + options.IncludeNullArbs());
  cbExactLegal->setChecked(TextToBool(options.ExactLegal()));
  log.Log("cbExactLegal.checked: " + options.ExactLegal());
  // An index outside 0 to 3 matches no button and leaves the group without a choice.
  rgpAandRs->SetItemIndex(StrToIntLoose(options.UseAR()));
  log.Log("rgpAandRs.ItemIndex: " + options.UseAR());

  // Hidden first, so that showing the frame again under settings without the permission does not
  // leave the box from last time.
  cbIncludeOrders->setVisible(false);
  const std::string allowOrders = settings.Values("CriteriaAllowIncludeOrders");
  if (TextToBool(allowOrders)) {
    // The permission is copied into the options, so it travels along with the criteria.
    options.bAllowIncludeOrders() = allowOrders;
    cbIncludeOrders->setVisible(true);
    cbIncludeOrders->setChecked(TextToBool(options.bIncludeOrders()));
  }
  // isHidden tells whether the box itself was hidden. isVisible would also be false while the
  // dialog is not yet on screen.
  log.Log("cbIncludeOrders.visible: " + BoolToText(!cbIncludeOrders->isHidden()));
  log.Log("cbIncludeOrders.checked: " + BoolToText(cbIncludeOrders->isChecked()));

  // Comes last because filling the lists keeps their text: the values loaded above remain whether
  // or not the pick lists contain them.
  LoadPickLists();
}

void TfraCriteria::LoadPickLists() {
  TDebuggingModule log;
  rtl::TStringList items;
  log.Log("Entering GetPickList BookType");
  // Book types are fetched once and serve two lists. The copy saves a second request, and each
  // list keeps its own text.
  Client->GetPickList(0, items);
  FillList(cmbBookType, items);
  CopyItems(cmbBookType, cmbRBookType);
  log.Log("Exiting GetPickList BookType");
  log.Log("Entering GetPickList RDocType");
  Client->GetPickList(1, items);
  FillList(cmbRDocType, items);
  // The instrument type field offers the same entries as the related document type.
  CopyItems(cmbRDocType, cmbInstrType);
  log.Log("Exiting GetPickList RDocType");
}

void TfraCriteria::ShowTab(QWidget* Tab) {
  const int index = tabSearch->indexOf(Tab);
  // The tab is made visible before it is made current, since a tab that is still hidden is no page
  // to switch to.
  tabSearch->setTabVisible(index, true);
  tabSearch->setCurrentIndex(index);
}

void TfraCriteria::ShowAdvanced(bool Value) {
  AdvancedShown = Value;
  panAdvName->setVisible(Value);
  panAdvanced->setVisible(Value);
}

void TfraCriteria::ShowPercent(bool Value) {
  spinPercent->setVisible(Value);
  lblPercent->setVisible(Value);
}

void TfraCriteria::chkSoundexClick() { ShowPercent(chkSoundex->isChecked()); }

void TfraCriteria::rgpDocTypesClick() {
  // The instrument type restricts a search only together with "All Documents"; for the other
  // choices Retrieve ignores it. Disabling keeps the typed text for when the user switches back.
  const bool all = rgpDocTypes->ItemIndex() == 0;
  lblInstrType->setEnabled(all);
  cmbInstrType->setEnabled(all);
}

void TfraCriteria::chkLegacyClick() {
  // Works one way only: ticking Legacy also ticks blank first names, while unticking it leaves
  // that box alone.
  if (chkLegacy->isChecked()) chkSearchBlanks->setChecked(true);
}

// ---------------------------------------------------------------------------------------------
// The Search button

bool TfraCriteria::PageHasValues() const {
  // Only the open page counts; values left on other tabs neither enable the search nor reach the
  // criteria.
  QWidget* page = tabSearch->currentWidget();
  auto any = [](std::initializer_list<std::string> values) {
    for (const std::string& value : values)
      if (Filled(value)) return true;
    return false;
  };
  if (page == tsName) return !memNames->toPlainText().isEmpty();  // at least one line
  if (page == tsLand) {
    // The fields are read into a scratch land that is thrown away, so this test changes nothing in
    // the criteria.
    TLand land;
    try {
      fraLand->RetrieveLand(land);
    } catch (const std::exception&) {
      return false;  // a layout without a tab: no field to search by
    }
    // FieldHigh is the last valid index, hence the "<=". The two fields left out would otherwise
    // enable a search that names no place.
    for (int i = 0; i <= land.FieldHigh(); ++i)
      if (i != kLandTypeField && i != kQuartersField && Filled(land.Field(i))) return true;
    return false;
  }
  if (page == tsAddress) {
    // The state is left out of the test below on purpose: display may have filled it in, so it
    // does not show that the user entered anything.
    const TfraAddress& a = *fraAddress;
    return any({a.GetStreetNo(), a.GetStreetName(), a.GetStreetDirection(), a.GetStreetType(),
                a.GetUnitType(), a.GetUnitNumber(), a.GetCity(), a.GetZip()});
  }
  if (page == tsRelated)
    return any(
        {Text(cmbRBookType), Text(edtRBook), Text(edtRPage), Text(cmbRDocType), Text(edtRDoc)});
  if (page == tsBook) return any({Text(cmbBookType), Text(edtBook), Text(edtPage)});
  if (page == tsDoc) return any({Text(edtDoc)});
  if (page == tsDTAPN) return any({Text(edtDTAPN)});
  // The drawing is not looked at: marked sections alone do not count as something to search by.
  if (page == tsDTArb) return any({Text(edtDTTownship), Text(edtDTRange), Text(edtDTArb)});
  return false;
}

void TfraCriteria::AnyChange() {
  // Filling in a default date below changes an edit, which calls this method again. The flag makes
  // that inner call return at once.
  if (inAnyChange_) return;
  inAnyChange_ = true;
  bool enabled = false;
  // The frame can report changes before it has criteria, in which case the dates are skipped and
  // only the page values count.
  if (Criteria && Criteria->SearchOptions()) {
    const TSearchOptions& options = *Criteria->SearchOptions();
    auto validDate = [](const QLineEdit* edit) {
      // An untouched mask trims to "/  /", not to the empty text, so the empty test alone would
      // not catch it.
      const std::string date = text::Trim(MaskText(edit));
      return !date.empty() && rtl::IsValidDate(date);
    };
    // A date enables the search by itself only if it is not a default; otherwise switching
    // defaults on would leave the button enabled for an empty form.
    if (options.UseDefaultFromDate != "TRUE" && validDate(mskFrom)) enabled = true;
    if (options.UseDefaultToDate != "TRUE" && validDate(mskTo)) enabled = true;
    // A stored default in any date form lands in the field as "mm/dd/yyyy".
    if (options.UseDefaultFromDate == "TRUE" && MaskText(mskFrom) == kEmptyMask) {
      // A default that cannot be read as a date is put in as it stands, and the input mask then
      // keeps what fits.
      const rtl::TDateTime date = TextToDate(options.DefaultFromDate);
      SetText(mskFrom, date != 0 ? DateToText(date) : options.DefaultFromDate);
    }
    // The default for the end date is always today; unlike the From date, it uses no stored value.
    if (options.UseDefaultToDate == "TRUE" && MaskText(mskTo) == kEmptyMask)
      SetText(mskTo, DateToText(rtl::Date()));
  }
  update();
  if (PageHasValues()) enabled = true;
  // Without a dialog there is no OK button to switch, and the result is simply dropped.
  if (Search) Search->btnOK->setEnabled(enabled);
  inAnyChange_ = false;
}

bool TfraCriteria::DatesValid() {
  for (QLineEdit* edit : {mskFrom, mskTo}) {
    // An empty date is fine here, unlike in AnyChange, because a search need not be limited by
    // date.
    if (IsEmptyOrValidDate(MaskText(edit))) continue;
    // The check stops at the first bad field and puts the cursor there, so the user corrects one
    // date at a time.
    edit->setFocus();
    ui::Ui().Beep();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Reading the controls back

void TfraCriteria::RetrieveLand(TIndex& R) {
  Criteria->SearchType() = "LEGAL";
  // NewItem adds the land to the index and returns it; the index keeps ownership, so the pointer
  // is only borrowed.
  fraLand->RetrieveLand(*R.Lands().NewItem());
  // On this page autochain comes from the land layout's field and not from the Arb page's check
  // box.
  Criteria->SearchOptions()->UseAutoChain() = fraLand->GetField(lftAutoChain);
}

void TfraCriteria::RetrieveArb(TIndex& R) {
  Criteria->SearchType() = "DATA TREE ARB";
  TLand* land = R.Lands().NewItem();
  land->Arbs() = Text(edtDTArb);
  land->Township() = Text(edtDTTownship);
  land->Range() = Text(edtDTRange);
  // Writes the sections marked on the drawing into the land as text, the form display reads back.
  land->FormatSections(fraAcreage->Masks);
  Criteria->SearchOptions()->UseAutoChain() = cbAutoChain->isChecked() ? "True" : "False";
}

void TfraCriteria::Retrieve() {
  TDebuggingModule log;
  log.Log("Entering CriteriaFrame.Retrieve");
  TSearchOptions& options = *Criteria->SearchOptions();
  // Everything from an earlier retrieval is discarded, so the criteria end up with exactly one
  // index. Pointers into the old indexes must not be used after this.
  Criteria->Indexes().Clear();
  TIndex& R = *Criteria->Indexes().NewItem();

  QWidget* page = tabSearch->currentWidget();
  if (page == tsName) {
    Criteria->SearchType() = "NAME";
    const QStringList lines = memNames->toPlainText().split('\n');
    for (const QString& line : lines) {
      // Blank lines are skipped, so spacing between names or a final line break adds no empty
      // party.
      const std::string name = text::Trim(FromQString(line));
      if (name.empty()) continue;
      TParty* party = R.Grantors().NewItem();
      party->Full() = name;
      // Runs after Full is set, so that it works on the complete name.
      party->Normalize();
    }
    // The matching options are written only from the name page; a search from another page leaves
    // the earlier values in place.
    options.UseSoundex() = BoolToText(chkSoundex->isChecked());
    options.UseNickName() = BoolToText(chkNickName->isChecked());
    options.UseInitial() = BoolToText(chkInitial->isChecked());
    options.UseLegacy() = BoolToText(chkLegacy->isChecked());
    options.UsePhoneBook() = BoolToText(chkPhoneBook->isChecked());
    options.SearchBlanks() = BoolToText(chkSearchBlanks->isChecked());
    options.SoundexMatchingPercent() = std::to_string(spinPercent->value());
    const int nameType = rgpNameType->ItemIndex();
    // Index 0 and "no choice" both give the empty text, which display shows as "All".
    options.NameTypes() = nameType == 1 ? "GRANTOR" : nameType == 2 ? "GRANTEE" : "";
    const int source = rgpSource->ItemIndex();
    options.Source() = source == 1 ? "GENERAL" : source == 2 ? "LAND" : "";
  } else if (page == tsLand) {
    RetrieveLand(R);
  } else if (page == tsAddress) {
    Criteria->SearchType() = "ADDRESS";
    fraAddress->StoreAddress(*R.Addresses().NewItem());
  } else if (page == tsBook) {
    Criteria->SearchType() = "BOOK";
    R.BookType() = Text(cmbBookType);
    R.BookNo() = Text(edtBook);
    R.PageNo() = Text(edtPage);
  } else if (page == tsDoc) {
    Criteria->SearchType() = "DOC";
    R.DocNo() = Text(edtDoc);
  } else if (page == tsRelated) {
    Criteria->SearchType() = "RELATED";
    TRelated& related = *R.Relateds().NewItem();
    related.RBookType() = Text(cmbRBookType);
    related.RBookNo() = Text(edtRBook);
    related.RPageNo() = Text(edtRPage);
    related.RDocType() = Text(cmbRDocType);
    related.RDocNo() = Text(edtRDoc);
  } else if (page == tsDTAPN) {
    Criteria->SearchType() = "DATA TREE APN";
    R.UserFields().NewItem()->sUserField5() = Text(edtDTAPN);
  } else if (page == tsDTArb) {
    RetrieveArb(R);
  }

  // Dates apply to every kind of search, so they are read whichever page is open. A date that is
  // not valid is stored as empty.
  options.DateFrom() = ValidDateOrEmpty(MaskText(mskFrom));
  options.DateTo() = ValidDateOrEmpty(MaskText(mskTo));

  options.UseAR() = std::to_string(rgpAandRs->ItemIndex());
  options.IncludeNullArbs() = BoolToText(cbNullArbs->isChecked());
  options.ExactLegal() = BoolToText(cbExactLegal->isChecked());
  options.bIncludeOrders() = BoolToText(cbIncludeOrders->isChecked());
  log.Log("Retrieve ExactLegal: " + options.ExactLegal());

  // Emptied first, because with no type chosen the switch below sets nothing and an old list would
  // otherwise stay in force.
  options.DocTypeList().clear();
  switch (rgpDocTypes->ItemIndex()) {
    case 1:
      options.DocTypes() = "CONVEYANCES";
      // The two type lists come from outside the frame and may be unset; the search then carries
      // an empty list with the group's name.
      options.DocTypeList() = CommaList(ConveyanceTypes);
      break;
    case 2:
      options.DocTypes() = "ENCUMBRANCES";
      options.DocTypeList() = CommaList(EncumbranceTypes);
      break;
    case 0:
      options.DocTypes() = "ALL";
      options.DocTypeList() = Text(cmbInstrType);
      break;
    default: break;
  }
  log.Log("Exiting CriteriaFrame.Retrieve");
}

// ---------------------------------------------------------------------------------------------
// Name lookup, preview, land validation

void TfraCriteria::btnPhoneBookClick() {
  // Unticked before Retrieve, so the lookup request goes out with the phone book option off.
  chkPhoneBook->setChecked(false);
  // The lookup works on the edited criteria themselves, unlike the preview, so they are rewritten
  // even if the user then cancels.
  Retrieve();
  // Declared before the window because the window is given pointers to these parties. Locals are
  // destroyed in reverse order, so the parties outlive it.
  std::unique_ptr<TPhoneBookNames> parties = Client->GetPhoneBookNames(*Criteria);
  TPhoneBookSelect select(this);
  for (int i = 0; i < parties->Count(); ++i)
    select.AddName(parties->Items(i)->Full(), parties->Items(i));
  select.sbTotalPanel().clear();
  if (ui::ShowModal(select) != ui::mrOK) return;
  QStringList lines;
  // Builds "SMITH, JOHN A". With no middle name a space is left at the end, which Retrieve trims
  // when it reads the line.
  for (const TParty* party : select.CheckedParties())
    lines << ToQString(party->Last() + ", " + party->First() + " " + party->Middle());
  memNames->setPlainText(lines.join('\n'));
  // The user has picked exact names, so the options that widen a match are switched off. Clearing
  // Soundex also hides the percentage through its handler.
  for (QCheckBox* box : {chkLegacy, chkInitial, chkNickName, chkSoundex}) box->setChecked(false);
}

void TfraCriteria::btnPreviewClick() {
  // Preview reads the controls into a criteria of its own; the edited one stays as it was.
  auto preview = std::make_unique<TCriteria>();
  TCriteria* kept = Criteria;
  // Puts the edited criteria back on every way out, including an exception from Retrieve. It is
  // declared after the preview criteria and so destroyed before them; Criteria never points to a
  // deleted object.
  struct TRestore {
    TCriteria*& Field;
    TCriteria* Kept;
    ~TRestore() { Field = Kept; }
  } restore{Criteria, kept};
  Criteria = preview.get();
  Retrieve();
  preview->BuildNameVariations();

  rtl::TStringList names;
  // Duplicates are ignored only in a sorted list, so both settings are needed: many variations
  // give the same shortened line.
  names.SetSorted(true);
  names.SetDuplicates(rtl::TDuplicates::dupIgnore);
  const TNameVariations& variations = preview->SearchOptions()->NameVariations();
  for (int i = 0; i < variations.Count(); ++i) {
    const TParty& v = *variations.Items(i);
    names.Add(v.Full());
    // For "SMITH, JOHN A" this adds "SMITH, JOHN <Blank>", as a record without a middle name can
    // match too. With blank first names allowed, "SMITH, <Blank>" follows.
    if (!v.Middle().empty()) names.Add(v.Last() + ", " + v.First() + " <Blank>");
    if (chkSearchBlanks->isChecked() && !v.First().empty()) names.Add(v.Last() + ", <Blank>");
  }
  std::vector<std::string> shown;
  shown.reserve(names.Count());
  for (int i = 0; i < names.Count(); ++i) shown.push_back(names[i]);
  TfrmNameVariations form(this);
  form.ShowNames(shown);
}

void TfraCriteria::btnValidateLandClick() {
  TDebuggingModule log;
  log.Log("Entering TfraCriteria.btnValidateLandClick");
  // Logs the exit from a destructor, so each early return below, and an exception, leaves its line
  // in the log.
  struct TLeave {
    TDebuggingModule& Log;
    ~TLeave() { Log.Log("Leaving TfraCriteria.btnValidateLandClick"); }
  } leave{log};
  // Set before the setting is read: where validation is switched off, the method returns below and
  // the land counts as validated.
  LandValidated = true;
  // A frame that was never displayed has no client; the empty text then reads as "not active".
  const std::string active = Client ? Client->GetSettings().Values("LandValidationActive") : "";
  log.Log("LandValidationActive = " + active);
  if (!TextToBool(active)) return;

  Retrieve();
  ui::TBusyCursor busy;
  const std::unique_ptr<TValidationSearchSet> answer = Client->ValidateLand(*Criteria);
  TValidateFailSelect fail(this);
  rtl::TStringList fields;
  // The answer names its fields in one comma-separated text; the list built here is passed on with
  // the land each time one is accepted.
  fields.SetCommaText(answer->ValidateFields());
  log.Log(answer->ToXMLString());
  log.Log("ValidationType = " + answer->ValidationType() + ", IsLandValidated = " +
          answer->IsLandValidated() + ", ValidateFields = " + answer->ValidateFields());

  const std::string& type = answer->ValidationType();
  const std::string errMessage = text::Trim(answer->ErrMessage());
  // The service's own flag is only the starting point. The three failing types overrule it, then
  // an error message does, and "SINGLEMATCH" without an error counts as success even when the flag
  // says no.
  bool ok = TextToBool(answer->IsLandValidated());
  if (type == "DUPLICATES" || type == "SINGLEMATCHPROBLEM" || type == "NOMATCH") ok = false;
  else if (!errMessage.empty()) ok = false;
  else if (type == "SINGLEMATCH") ok = true;

  if (ok) {
    // The service's land is copied whole, so that the fields it confirmed come as it has them.
    const TCriteria* confirmed = answer->Criteria();
    // Each level is tested before its first item is taken, since an answer may confirm the land
    // without sending one back; the fields then stay as entered.
    if (confirmed && confirmed->Indexes().Count() > 0 &&
        confirmed->Indexes().Items(0)->Lands().Count() > 0) {
      TLand land;
      // The copy goes through the XML form, so the land shown does not depend on the answer, which
      // is deleted on return.
      land.FromXMLString(confirmed->Indexes().Items(0)->Lands().Items(0)->ToXMLString());
      fraLand->SetValidatedLand(land, fields);
    }
    return;
  }

  std::string validationMessage = answer->ValidationMessage();
  // The user may choose among the candidates only when the answer has no error message; otherwise
  // that message is shown below.
  if (type == "DUPLICATES" && errMessage.empty() && answer->DuplicateLands().Count() > 0) {
    TLandSelect select(this);
    // A null result means nothing was picked, and the failure window follows with the service's
    // message.
    if (TLand* picked = select.SelectLand(answer->DuplicateLands())) {
      const std::string problem =
          PickedLandProblem(answer->ProblemMessages(), *picked, select.SelectedIndex);
      // A picked land can have a problem of its own. Only one without a problem is accepted;
      // otherwise its text replaces the general message.
      if (problem.empty()) {
        fraLand->SetValidatedLand(*picked, fields);
        return;
      }
      validationMessage = problem;
    }
  }

  std::string message = errMessage;
  // The most specific text wins: first the error message, then the validation message or the
  // picked land's problem, and last the fixed sentence, so the window is never empty.
  if (message.empty()) message = text::Trim(validationMessage);
  if (message.empty()) message = "Land information not found.";
  fail.SetMessage(text::AnsiToWide(message));
  fail.btnViewInfo().setEnabled(answer->Indexes().Count() > 0);
  ui::ShowModal(fail);
  // The button pressed is read from Act and not from the modal result. "OK" goes on with the land
  // as it was entered; every other outcome leaves it unvalidated.
  if (fail.Act == "OK") {
    LandValidated = true;
  } else if (fail.Act == "VIEWINFO") {
    LandValidated = false;
    // The layout is fetched anew for the viewer and belongs to this block, so it lasts until the
    // modal view has closed.
    const std::unique_ptr<TLFOptions> layout = Client->GetLFOptions();
    if (answer->Indexes().Count() == 0)
      throw Exception("No validation data is available for review.");
    TfrmVLMain view(this);
    view.ShowValidation(*Criteria, answer->Indexes(), *Client, *layout);
  } else if (fail.Act == "LOCATES") {
    LandValidated = false;
    fraLand->Locates();
  } else {
    LandValidated = false;  // Cancel, or the window closed
  }
}

}  // namespace corvinel
