/*
 * Builds a dialog with a check list of names, four buttons and a status bar, and a COM-style
 * dispatch object whose properties hold nothing. AddName fills the list and ties a party pointer
 * to each entry; after the dialog closes, the caller reads Act and then the ticked names or
 * parties. The ticks live only in the list items, so the results are collected from the list on
 * each call. The dispatch object is independent of the dialog's state: its table is built from a
 * constant member list.
 */
#include "searchmanager/criteria/PhoneBookSelectWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "platform/form/FormControl.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "searchmanager/criteria/ClassIds.h"

namespace corvinel {
namespace {

// What an accessor of the no-op interface gives back.
enum class TNoOpKind { Boolean, Integer, Text, Object };

struct TNoOpMember {
  const char* Name;
  com::DispId Id;
  TNoOpKind Kind;
  bool ReadOnly = false;
};

// The standard form properties (names and dispids as in every form control), then the
// dialog's own four.
constexpr TNoOpMember kMembers[] = {
    {"Visible", 1, TNoOpKind::Boolean},
    {"AutoScroll", 2, TNoOpKind::Boolean},
    {"AutoSize", 3, TNoOpKind::Boolean},
    {"AxBorderStyle", 4, TNoOpKind::Integer},
    {"Caption", -518, TNoOpKind::Text},
    {"Color", -501, TNoOpKind::Integer},
    {"Font", -512, TNoOpKind::Object},
    {"KeyPreview", 5, TNoOpKind::Boolean},
    {"PixelsPerInch", 6, TNoOpKind::Integer},
    {"PrintScale", 7, TNoOpKind::Integer},
    {"Scaled", 8, TNoOpKind::Boolean},
    {"Active", 9, TNoOpKind::Boolean, true},
    {"DropTarget", 10, TNoOpKind::Boolean},
    {"HelpFile", 11, TNoOpKind::Text},
    {"DoubleBuffered", 12, TNoOpKind::Boolean},
    {"VisibleDockClientCount", 13, TNoOpKind::Integer, true},
    {"Enabled", -514, TNoOpKind::Boolean},
    {"Cursor", 14, TNoOpKind::Integer},
    {"Names", 15, TNoOpKind::Text},
    {"NamesSelected", 16, TNoOpKind::Text},
    {"Act", 17, TNoOpKind::Text},
    {"SearchID", 18, TNoOpKind::Integer},
};

// Object leaves the switch and gives a null dispatch pointer, so the getter still returns a
// variant of the object type instead of an empty one.
com::Variant NoOpValue(TNoOpKind kind) {
  switch (kind) {
    case TNoOpKind::Boolean: return com::Variant(false);
    case TNoOpKind::Integer: return com::Variant(std::int32_t{0});
    case TNoOpKind::Text: return com::Variant(std::u16string());
    case TNoOpKind::Object: break;
  }
  return com::Variant(std::shared_ptr<com::IDispatch>());
}

// Turns the constant list into dispatch entries. Each one has a getter that returns the neutral
// value of its kind, so a new property needs only a new row in kMembers.
com::TDispatchTable MakeNoOpTable() {
  com::TDispatchTable table("IPhoneBookSelect");
  for (const TNoOpMember& entry : kMembers) {
    com::TDispMember member;
    member.name = entry.Name;
    member.id = entry.Id;
    // Set for the object kind alone, which in this list means Font.
    member.putByRef = entry.Kind == TNoOpKind::Object;
    member.get = [kind = entry.Kind](com::TDispatchObject&) { return NoOpValue(kind); };
    // A read-only member such as Active is left without a put function; the others get one that
    // accepts the value and drops it.
    if (!entry.ReadOnly) member.put = [](com::TDispatchObject&, const com::Variant&) {};
    table.Add(std::move(member));
  }
  return table;
}

}  // namespace

const com::TDispatchTable& TPhoneBookSelectDispatch::Table() const {
  // Built on the first call and then shared by all instances, which works because no entry refers
  // to a particular object.
  static const com::TDispatchTable table = MakeNoOpTable();
  return table;
}

com::InterfaceId TPhoneBookSelectDispatch::DispatchInterface() const {
  return IID_IPhoneBookSelect;
}

TPhoneBookSelect::TPhoneBookSelect(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"PhoneBookSelect", "PhoneBookSelect", 357, 223, 11});
  setWindowFlag(Qt::WindowStaysOnTopHint);

  lstNames_ = new QListWidget(this);
  lstNames_->setObjectName("lstNames");
  lstNames_->setMinimumWidth(300);

  auto MakeButton = [this](const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption), this);
    button->setObjectName(name);
    // Keeps a focused button from becoming the default, so Return stays with OK, which is made the
    // default below.
    button->setAutoDefault(false);
    return button;
  };
  btnOK_ = MakeButton("btnOK", "&OK");
  btnOK_->setDefault(true);
  Button1_ = MakeButton("Button1", "&Cancel");
  btnAll_ = MakeButton("btnAll", "&All");
  btnCleart_ = MakeButton("btnCleart", "C&lear");

  auto* panel = new QWidget(this);
  panel->setFixedWidth(57);
  auto* buttons = new QVBoxLayout(panel);
  buttons->setContentsMargins(3, 3, 3, 3);
  for (QPushButton* button : {btnOK_, Button1_, btnAll_, btnCleart_}) buttons->addWidget(button);
  buttons->addStretch();

  sbTotal_ = new QStatusBar(this);
  sbTotal_->setObjectName("sbTotal");
  sbTotal_->setSizeGripEnabled(false);
  sbTotalPanel_ = new QLabel("Total Names: ", sbTotal_);
  sbTotalPanel_->setMinimumWidth(50);
  sbTotal_->addWidget(sbTotalPanel_);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  body->addWidget(lstNames_, 1);
  body->addWidget(panel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(body, 1);
  layout->addWidget(sbTotal_);

  // Act is set before the dialog closes, so it is already right when the modal call returns to the
  // caller.
  ui::Connect(btnOK_, &QPushButton::clicked, this, [this] {
    btnOKClick(btnOK_);
    accept();
  });
  ui::Connect(Button1_, &QPushButton::clicked, this, [this] {
    btnOKClick(Button1_);
    reject();
  });
  ui::Connect(btnAll_, &QPushButton::clicked, this, &TPhoneBookSelect::btnAllClick);
  ui::Connect(btnCleart_, &QPushButton::clicked, this, &TPhoneBookSelect::btnCleartClick);
  // Esc closes through reject() without a click; it is Cancel all the same.
  ui::Connect(this, &QDialog::rejected, this, [this] { Act = "CANCEL"; });
}

// The list owns the new item because it is passed as the item's parent. The party is only pointed
// to, so it must outlive any later use of CheckedParties.
void TPhoneBookSelect::AddName(const std::string& Name, TParty* Party) {
  auto* item = new QListWidgetItem(ui::ToQString(Name), lstNames_);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  // Stored as void*, which QVariant can carry without TParty being registered or even defined
  // here. CheckedParties must read it back as the same type.
  item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(Party)));
}

std::vector<QListWidgetItem*> TPhoneBookSelect::CheckedItems() const {
  std::vector<QListWidgetItem*> items;
  for (int i = 0; i < lstNames_->count(); ++i)
    if (lstNames_->item(i)->checkState() == Qt::Checked) items.push_back(lstNames_->item(i));
  return items;
}

// Follows the list order and keeps null parties, so position i here matches position i of
// CheckedNames as long as the ticks do not change between the two calls.
std::vector<TParty*> TPhoneBookSelect::CheckedParties() const {
  std::vector<TParty*> parties;
  for (QListWidgetItem* item : CheckedItems())
    parties.push_back(static_cast<TParty*>(item->data(Qt::UserRole).value<void*>()));
  return parties;
}

std::vector<std::string> TPhoneBookSelect::CheckedNames() const {
  std::vector<std::string> names;
  for (QListWidgetItem* item : CheckedItems()) names.push_back(ui::FromQString(item->text()));
  return names;
}

void TPhoneBookSelect::CheckAll(bool Checked) {
  for (int i = 0; i < lstNames_->count(); ++i)
    lstNames_->item(i)->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
}

void TPhoneBookSelect::btnAllClick() { CheckAll(true); }
void TPhoneBookSelect::btnCleartClick() { CheckAll(false); }

// Compares by identity: a sender other than btnOK_, null included, counts as Cancel.
void TPhoneBookSelect::btnOKClick(QObject* Sender) { Act = Sender == btnOK_ ? "OK" : "CANCEL"; }

}  // namespace corvinel
