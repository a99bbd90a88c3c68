/*
 * Builds the address page in code and moves nine values between its controls and a TAddress. Edits
 * and pick lists each have their own pair of read and write helpers, and the getters and setters
 * only choose the pair, so loading and storing treat both kinds alike. The constructor creates the
 * controls before it places them, chains the tab order and installs the event filter, since the
 * later steps use the pointers made first. Typed keys pass through the filter before an edit sees
 * them; text set by the program does not, though an edit still cuts it to its maximum length.
 */
#include "searchmanager/criteria/AddressFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include "core/Index.h"
#include "platform/ui/QtText.h"

namespace corvinel {
namespace {

// Only the direction list starts with an empty entry.
constexpr const char* kDirections = " E N NE NW S SE SW W";
// The adjacent literals form one string, so each line but the last ends in a space. Without it the
// last entry of a line and the first of the next would merge: "CLF" and "CLFS" would become the
// single entry "CLFCLFS".
constexpr const char* kStreetTypes =
    "ALY ANX ARC AVE BCH BG BGS BLF BLFS BLVD BND BR BRG BRK BRKS BTM BYP BYU CIR CIRS CLB CLF "
    "CLFS CMN COR CORS CP CPE CRES CRK CRSE CRST CSWY CT CTR CTRS CTS CURV CV CVS CYN DL DM DR "
    "DRS DV EST ESTS EXPY EXT EXTS FALL FLD FLDS FLS FLT FLTS FRD FRDS FRG FRGS FRK FRKS FRST FRY "
    "FT FWY GDN GDNS GLN GLNS GRN GRNS GRV GRVS GTWY HBR HBRS HL HLS HOLW HTS HVN HWY INLT IS "
    "ISLE ISS JCT JCTS KNL KNLS KY KYS LAND LCK LCKS LDG LF LGT LGTS LK LKS LN LNDG LOOP MALL MDW "
    "MDWS MEWS ML MLS MNR MNRS MSN MT MTN MTNS MTWY NCK OPAS ORCH OVAL PARK PASS PATH PIKE PKWY "
    "PL PLN PLNS PLZ PNE PNES PR PRT PRTS PSGE PT PTS RADL RAMP RD RDG RDGS RDS RIV RNCH ROW RPD "
    "RPDS RST RTE RUE RUN SHL SHLS SHR SHRS SKWY SMT SPG SPGS SPUR SQ SQS ST STA STRA STRM STS "
    "TER TPKE TRAK TRCE TRFY TRL TRWY TUNL UN UNS UPAS VIA VIS VL VLG VLGS VLY VLYS VW VWS WALK "
    "WALL WAY WAYS WL WLS XING XRD";
constexpr const char* kUnitTypes =
    "APT BLDG BSMT DEPT FL FRNT HNGR LBBY LOT LOWR OFC PH PIER REAR RM SIDE SLIP SPC STE STOP "
    "TRLR UNIT UPPR";
constexpr const char* kStates =
    "AK AL AR AS AZ CA CO CT DC DE FL FM GA GU HI IA ID IL IN KS KY LA MA MD ME MH MI MN MO MP "
    "MS MT NC ND NE NH NJ NM NV NY OH OK OR PA PR PW RI SC SD TN TX UT VA VI VT WA WI WV WY";

constexpr int kEditHeight = 24;
constexpr int kListHeight = 21;

QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  // A maxLength of 0 leaves Qt's own default limit in place, as the unit number does.
  if (maxLength > 0) edit->setMaxLength(maxLength);
  return edit;
}

// A drop-down list the user can only pick from, its entries sorted.
QComboBox* MakeList(QWidget* parent, const char* name, const char* entries) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(false);
  // The split keeps empty parts, so the leading space in the direction list yields an empty entry,
  // which the sort leaves in first place.
  QStringList items = QString::fromLatin1(entries).split(' ');
  items.sort();
  list->addItems(items);
  // Filling an empty list makes Qt select its first entry. Taking that selection back lets an
  // untouched list read as the empty text instead of, say, "AK".
  list->setCurrentIndex(-1);
  return list;
}

// The rows' tops and the tops of the captions under them.
struct TRow {
  int Top, LabelTop;
};
// A caption starts just below the tallest control of its row: row 2 has its top at 53, an edit 24
// high ends at 77, and the caption stands at 78.
constexpr TRow kRow1{0, 24}, kRow2{53, 78}, kRow3{110, 135};

// The caption becomes a sibling of the control, so both positions count from the same parent,
// which also owns and deletes the label.
void Place(QWidget* control, TRow row, int left, int width, int height, const char* caption) {
  control->setGeometry(left, row.Top, width, height);
  auto* label = new QLabel(QString::fromLatin1(caption), control->parentWidget());
  label->setGeometry(left, row.LabelTop, width, 15);
}

std::string EditText(const QLineEdit* edit) { return ui::FromQString(edit->text()); }
void SetEditText(QLineEdit* edit, const std::string& value) { edit->setText(ui::ToQString(value)); }

std::string ListText(const QComboBox* list) {
  return list->currentIndex() < 0 ? std::string() : ui::FromQString(list->currentText());
}

// Looks for the first entry equal to the value apart from case, so "ave" selects "AVE" and is read
// back as "AVE". An unlisted value ends at -1 and reads back as empty. An empty value selects the
// blank direction entry but clears the other lists; both read back as empty.
void SelectEntry(QComboBox* list, const std::string& value) {
  const QString wanted = ui::ToQString(value);
  int found = -1;
  for (int i = 0; i < list->count() && found < 0; ++i)
    if (list->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) found = i;
  list->setCurrentIndex(found);
}

}  // namespace

TfraAddress::TfraAddress(QWidget* parent) : QWidget(parent) {
  setObjectName("fraAddress");
  resize(404, 150);
  edtStreetNo_ = MakeEdit(this, "edtStreetNo", 50);
  cbStreetDirection_ = MakeList(this, "cbStreetDirection", kDirections);
  edtStreetName_ = MakeEdit(this, "edtStreetName", 50);
  cbStreetType_ = MakeList(this, "cbStreetType", kStreetTypes);
  cbUnitType_ = MakeList(this, "cbUnitType", kUnitTypes);
  edtUnitNumber_ = MakeEdit(this, "edtUnitNumber", 0);
  edtCity_ = MakeEdit(this, "edtCity", 30);
  cbState_ = MakeList(this, "cbState", kStates);
  edtZip_ = MakeEdit(this, "edtZip", 10);

  Place(edtStreetNo_, kRow1, 0, 64, kEditHeight, "Street #");
  Place(cbStreetDirection_, kRow1, 68, 56, kListHeight, "Dir");
  Place(edtStreetName_, kRow1, 128, 192, kEditHeight, "Name");
  Place(cbStreetType_, kRow1, 324, 80, kListHeight, "Type");
  Place(cbUnitType_, kRow2, 0, 80, kListHeight, "Unit Type");
  Place(edtUnitNumber_, kRow2, 84, 120, kEditHeight, "Unit #");
  Place(edtCity_, kRow3, 0, 200, kEditHeight, "City");
  Place(cbState_, kRow3, 204, 64, kListHeight, "State");
  Place(edtZip_, kRow3, 272, 100, kEditHeight, "Zip");

  QWidget* order[] = {edtStreetNo_,  cbStreetDirection_, edtStreetName_,
                      cbStreetType_, cbUnitType_,        edtUnitNumber_,
                      edtCity_,      cbState_,           edtZip_};
  // Each control is chained to the one before it, hence the start at 1; the array order is
  // therefore the order in which Tab visits the fields.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  for (QLineEdit* edit : {edtStreetNo_, edtStreetName_, edtUnitNumber_, edtCity_, edtZip_})
    edit->installEventFilter(this);
}

void TfraAddress::edtZipKeyPress(QChar& Key) {
  // Codes below 32 have to pass because Backspace and Enter also arrive as one-character key
  // texts; blocking them would stop editing in the zip field.
  if (Key.unicode() < 32 || Key.isDigit() || Key == u'-') return;
  Key = QChar(0);
}

// Typed characters: upper case in the street, unit and city edits; the zip edit's filter.
bool TfraAddress::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  // Arrow and function keys carry no text, so they go on unchanged and keep working in all the
  // edits.
  if (text.size() != 1) return QWidget::eventFilter(watched, event);
  if (watched == edtZip_) {
    QChar typed = text.at(0);
    edtZipKeyPress(typed);
    // Returning true keeps the key from the edit, so a rejected character never appears.
    return typed.isNull();
  }
  const QString upper = text.toUpper();
  // This test also ends the recursion: the event sent below passes through this filter again,
  // where "A" already equals its upper case. A letter that grows, such as "ß" to "SS", is let
  // through by the length test above.
  if (upper == text) return QWidget::eventFilter(watched, event);
  QKeyEvent raised(QEvent::KeyPress, key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                   static_cast<quint16>(key->count()));
  // sendEvent delivers before it returns, so an event on the stack is enough. The original key is
  // then swallowed, or the letter would appear twice.
  QApplication::sendEvent(watched, &raised);
  return true;
}

// Every control is overwritten, so a field that is empty in the record also clears what stood
// there before.
void TfraAddress::LoadAddress(const TAddress& Address) {
  SetStreetNo(Address.StreetNo());
  SetStreetName(Address.StreetName());
  SetStreetDirection(Address.StreetDir());
  SetStreetType(Address.StreetType());
  SetUnitType(Address.UnitType());
  SetUnitNumber(Address.UnitNo());
  SetCity(Address.City());
  SetState(Address.State());
  SetZip(Address.Zip());
}

void TfraAddress::StoreAddress(TAddress& Address) const {
  // The accessors return references, so each assignment writes straight into the caller's record.
  Address.StreetNo() = GetStreetNo();
  Address.StreetName() = GetStreetName();
  Address.StreetDir() = GetStreetDirection();
  Address.StreetType() = GetStreetType();
  Address.UnitType() = GetUnitType();
  Address.UnitNo() = GetUnitNumber();
  Address.City() = GetCity();
  Address.State() = GetState();
  Address.Zip() = GetZip();
}

std::string TfraAddress::GetStreetNo() const { return EditText(edtStreetNo_); }
void TfraAddress::SetStreetNo(const std::string& Value) { SetEditText(edtStreetNo_, Value); }
std::string TfraAddress::GetStreetDirection() const { return ListText(cbStreetDirection_); }
void TfraAddress::SetStreetDirection(const std::string& Value) {
  SelectEntry(cbStreetDirection_, Value);
}
std::string TfraAddress::GetStreetName() const { return EditText(edtStreetName_); }
void TfraAddress::SetStreetName(const std::string& Value) { SetEditText(edtStreetName_, Value); }
std::string TfraAddress::GetStreetType() const { return ListText(cbStreetType_); }
void TfraAddress::SetStreetType(const std::string& Value) { SelectEntry(cbStreetType_, Value); }
std::string TfraAddress::GetUnitType() const { return ListText(cbUnitType_); }
void TfraAddress::SetUnitType(const std::string& Value) { SelectEntry(cbUnitType_, Value); }
std::string TfraAddress::GetUnitNumber() const { return EditText(edtUnitNumber_); }
void TfraAddress::SetUnitNumber(const std::string& Value) { SetEditText(edtUnitNumber_, Value); }
std::string TfraAddress::GetCity() const { return EditText(edtCity_); }
void TfraAddress::SetCity(const std::string& Value) { SetEditText(edtCity_, Value); }
std::string TfraAddress::GetState() const { return ListText(cbState_); }
void TfraAddress::SetState(const std::string& Value) { SelectEntry(cbState_, Value); }
std::string TfraAddress::GetZip() const { return EditText(edtZip_); }
void TfraAddress::SetZip(const std::string& Value) { SetEditText(edtZip_, Value); }

}  // namespace corvinel
