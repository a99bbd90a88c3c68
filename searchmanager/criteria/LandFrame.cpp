/*
 * Turns a land-field layout into entry controls and moves text between them and a TLand. Build
 * collects the visible tabs, then the field records of each, then makes the sheets and last the
 * controls that stand on them. The display and retrieve methods choose a tab by land type or
 * active page and look its fields up by type, so a type a tab lacks is passed over. Each field
 * record deletes its own control, while acreage selectors belong to the widget they stand on.
 */
#include "searchmanager/criteria/LandFrame.h"

#include <QApplication>
#include <QTabWidget>

#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "core/Sections.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "searchmanager/criteria/AcreageFrame.h"
#include "searchmanager/criteria/UberControl.h"

namespace corvinel {

namespace {

constexpr const char* kInvalidLandTab = "Invalid land tab.";
constexpr uint8_t kFirstUnread = 22;  // types 22 to 254 are fields nothing reads or writes

// The land's value a field type stands for; null for the types without one.
std::string* LandValue(TLand& land, uint8_t type) {
  // These numbers are layout field types, not the numbers TLand::Field takes: the addition is 5
  // here but 7 in the column table of the selection window. Sections (15) and auto-chain (21) have
  // no case, so loops over the types skip them; sections travel as masks instead.
  switch (type) {
    case 0: return &land.Units();
    case 1: return &land.Lots();
    case 2: return &land.Arbs();
    case 3: return &land.Blocks();
    case 4: return &land.PreviousArb();
    case 5: return &land.Addition();
    case 6: return &land.Subdivision();
    case 7: return &land.PlatBookType();
    case 8: return &land.PlatBookNo();
    case 9: return &land.PlatPageNo();
    case 10: return &land.AbstractNo();
    case 11: return &land.PID();
    case 12: return &land.LandComment();
    case 13: return &land.Township();
    case 14: return &land.Range();
    case 16: return &land.AbstractName();
    case 19: return &land.Parcel();
    case 20: return &land.PreviousParcel();
    default: return nullptr;
  }
}
// The cast only lets both overloads share one switch; the result goes out as a pointer to const.
const std::string* LandValue(const TLand& land, uint8_t type) {
  return LandValue(const_cast<TLand&>(land), type);
}

// The validation's field names and the field types they confirm.
struct TValidatedField {
  const char* Name;
  uint8_t Type;
};
// Units, lots, arbs, blocks and the comment are absent, so a validation never overwrites what was
// typed there. Each type listed needs a case in LandValue, because SetValidatedLand dereferences
// its result without a test.
constexpr TValidatedField kValidatedFields[] = {
    {"idxVL_PreviousArb", 4},
    {"idxVL_Addition", 5},
    {"idxVL_Subdivision", 6},
    {"idxVL_Type", 7},
    {"idxVL_Book", 8},
    {"idxVL_Page", 9},
    {"idxVL_Abstract", 10},
    {"idxVL_PID", 11},
    {"idxVL_Township", 13},
    {"idxVL_Range", 14},
    {"idxVL_AbstractName", 16},
    {"idxVL_Parcel", 19},
    {"idxVL_PreviousParcel", 20},
};

const char* HintOf(uint8_t type) {
  switch (type) {
    case 0: return "Type in the unit number.  Use double-dash to select a range";
    case 1: return "Type in the lot number.  Use double-dash to select a range";
    case 2: return "Type in the arb number.  Use double-dash to select a range";
    case 3: return "Type in the block number.  Use double-dash to select a range";
    default: return nullptr;
  }
}

// Layout values are twelfths of a pixel.
int Pixels(const std::string& value) {
  // The floating divisor keeps the fraction for Round: 1000 gives 83.33 and so 83 pixels.
  return static_cast<int>(rtl::Round(StrToIntLoose(value) / 12.0L));
}

}  // namespace

// The QPointer is null once Qt has destroyed the control along with its parent, so it is not
// deleted twice.
TLF::~TLF() { delete Control.data(); }

TfraLand::TfraLand(QWidget* parent) : QWidget(parent) { setObjectName("fraLand"); }

TfraLand::~TfraLand() { Tabs.clear(); }

void TfraLand::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the page control, so it has to follow the frame's size by hand.
  if (PageControl) PageControl->setGeometry(rect());
}

void TfraLand::Clear() {
  // The records go first and take their controls along. Then come selectors standing directly on
  // the frame, as they do with a single tab; those on pages go with the page control.
  Tabs.clear();
  for (TfraAcreage* acreage : findChildren<TfraAcreage*>(Qt::FindDirectChildrenOnly))
    delete acreage;
  // The pages of an earlier build go too, with whatever stands on them.
  delete PageControl;
  // The size hints and resizeEvent test this pointer, and a following build with fewer than two
  // tabs does not set it.
  PageControl = nullptr;
}

void TfraLand::Build(const TLFOptions& LFOptions, TSearchManagerClient& Client, QObject* Form) {
  Clear();
  OwnerForm = Form;
  // Tabs are collected in a pass of their own, so a field entry may stand before its tab's entry
  // in the layout. Fields of an invisible tab are dropped with it, since the next pass visits only
  // collected tabs.
  for (int i = 0; i < LFOptions.Count(); ++i) {
    const TLFOption& entry = *LFOptions.Items(i);
    if (StrToIntLoose(entry.FieldType()) != lftTab || !TextToBool(entry.Visible())) continue;
    auto tab = std::make_unique<TLFTab>();
    tab->TabIndex = StrToIntLoose(entry.Tab());
    tab->Caption = entry.Caption();
    Tabs.push_back(std::move(tab));
  }
  for (auto& tab : Tabs) {
    // A subclass may add fields before and after those of the layout. Controls are later made in
    // this order, which also sets the initial Tab key order.
    AddViewFields(*tab, true);
    for (int i = 0; i < LFOptions.Count(); ++i) {
      const TLFOption& entry = *LFOptions.Items(i);
      const int type = StrToIntLoose(entry.FieldType());
      if (type == lftTab || type == 17 || type == 18 ||
          StrToIntLoose(entry.Tab()) != tab->TabIndex || !TextToBool(entry.Visible()))
        continue;
      auto field = std::make_unique<TLF>();
      field->FieldType = static_cast<uint8_t>(type);
      field->Caption = entry.Caption();
      int left = Pixels(entry.Left()), width = Pixels(entry.Width());
      const int top = Pixels(entry.Top()) + TopShift(), height = Pixels(entry.Height());
      // With Left 150 and Width 200 in pixels, the box runs from 70 to 350: it grows to the left
      // by the caption's 80 and keeps its right edge. The comment and the sections keep the box as
      // given.
      if (type != 12 && type != lftSections) {
        left -= 80;  // the caption stands left of the given position
        width += 80;
      }
      field->Bounds = {left, top, left + width, top + height};
      // The index also goes into the control's object name, which keeps two fields of one type on
      // a tab apart.
      field->Index = static_cast<int>(tab->Fields.size());
      tab->Fields.push_back(std::move(field));
    }
    AddViewFields(*tab, false);
  }

  // Pages are added in the order of Tabs, so a page's index is its tab's position there. ChooseTab
  // and CurrentTab rely on this.
  if (Tabs.size() >= 2) {
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    PageControl->setGeometry(rect());
    for (auto& tab : Tabs) {
      tab->Sheet = new QWidget(PageControl);
      tab->Sheet->setObjectName(QString("tsLand%1").arg(tab->TabIndex));
      PageControl->addTab(tab->Sheet, ui::ToQString(tab->Caption));
    }
    PageControl->show();
  } else if (Tabs.size() == 1) {
    Tabs[0]->Sheet = this;
  }
  // Controls come last because each needs its tab's sheet as parent.
  for (auto& tab : Tabs)
    for (auto& field : tab->Fields) MakeControl(*field, tab->Sheet, Client);
  // Fields are placed by hand without a layout, so each page must be told the size it needs.
  if (PageControl)
    for (auto& tab : Tabs) tab->Sheet->setMinimumSize(Reach(*tab));
  updateGeometry();
}

// Hidden controls count too, as they keep their geometry. QRect::right() is the last pixel inside,
// hence the 1: a control at 20 with width 200 has right 219 and reaches 224 with the margin.
QSize TfraLand::Reach(const TLFTab& Tab) {
  constexpr int kMargin = 4;
  QRect reach;
  for (const auto& field : Tab.Fields) {
    const QWidget* w =
        field->Acreage ? static_cast<QWidget*>(field->Acreage.data()) : field->Control.data();
    if (w) reach |= w->geometry();
  }
  return reach.isEmpty() ? QSize()
                         : QSize(reach.right() + 1 + kMargin, reach.bottom() + 1 + kMargin);
}

QSize TfraLand::minimumSizeHint() const {
  if (PageControl) return PageControl->minimumSizeHint();
  return Tabs.empty() ? QSize(0, 0) : Reach(*Tabs[0]);
}

QSize TfraLand::sizeHint() const { return minimumSizeHint(); }

void TfraLand::MakeControl(TLF& Field, QWidget* Parent, TSearchManagerClient& Client) {
  const TLF::TRect& b = Field.Bounds;
  // A sections field gets a selector and leaves Control null, which is why users of a field test
  // Control first.
  if (Field.FieldType == lftSections && Field.Extra == 0) {
    auto* acreage = new TfraAcreage(Parent);
    acreage->setGeometry(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
    acreage->show();
    ui::Connect(acreage, &TfraAcreage::OnChange, this, [this] { FieldChanged(); });
    Field.Acreage = acreage;
    return;
  }
  auto* control = new TUberControl(Parent);
  control->setObjectName(Field.Extra ? QString("vf%1").arg(Field.Extra)
                                     : QString("lf%1_%2").arg(Field.FieldType).arg(Field.Index));
  bool visible = true;
  if (Field.Extra == 0) {
    if (const char* hint = HintOf(Field.FieldType)) control->setToolTip(hint);
    switch (Field.FieldType) {
      case 0:
      case 1:
      case 2:
      case 3: break;  // the default caption width
      case 5:
      case 6: {
        control->SetPickList(true);
        control->SetPickListSorted(true);
        control->SetCaptionWidth(80);
        rtl::TStringList items;
        // The list number is one below the field type: 4 for the addition, 5 for the subdivision.
        Client.GetPickList(Field.FieldType == 5 ? 4 : 5, items);
        control->SetItems(items);
        break;
      }
      case 12: control->SetFieldType(uftMemo); break;
      case lftAutoChain: {
        control->SetPickList(true);
        control->SetPickListType(csDropDownList);
        control->SetCaptionWidth(80);
        control->SetItems({"True", "False"});
        // This criteria object only carries the settings out of the client. The field is made even
        // when they hide it, so GetField still returns its value.
        TCriteria criteria;
        Client.ApplySettingsToCriteria(criteria);
        visible = TextToBool(criteria.DisplayOptions().SearchWithAutoChain());
        control->SetText(criteria.SearchOptions()->UseAutoChain());
        break;
      }
      default: control->SetCaptionWidth(80); break;
    }
  } else {
    control->SetCaptionWidth(80);
  }
  control->SetBounds(b.Left, b.Top, b.Right - b.Left, b.Bottom - b.Top);
  control->SetCaption(Field.Caption);
  // View fields get no handlers, so filling them reports no change. Layout fields are connected
  // after their initial text is set, so that text is not reported either.
  if (Field.Extra == 0) {
    control->CharCase = ecUpperCase;
    ui::Connect(control, &TUberControl::OnChange, this, [this] { FieldChanged(); });
    control->OnKeyDown = [this](TUberControl&, uint16_t& key, Qt::KeyboardModifiers shift) {
      FieldKeyDown(key, shift);
    };
  }
  // Must precede FinishControl, where the read-only twin finds the record by its control.
  // Visibility is also set before that call, or it would show again what the call hides.
  Field.Control = control;
  control->setVisible(visible);
  FinishControl(*control);
}

void TfraLand::FieldChanged() {
  // OnChange goes out even when Quiet is set; only AnyChange is held back.
  emit OnChange(this);
  if (!Quiet && OwnerForm) emit AnyChange();
}

// Ctrl+Enter goes on to the next field, as Tab would.
void TfraLand::FieldKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift) {
  if (Key != 13 || !(Shift & Qt::ControlModifier)) return;
  QWidget* from = QApplication::focusWidget();
  if (!from) return;
  // The focus chain is a ring, so the walk ends when it is back at the start. Widgets with a focus
  // proxy are skipped because they would hand the focus to another widget.
  for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

// ---- fields ----

TLF* TfraLand::FindField(const TLFTab& Tab, uint8_t FieldType) const {
  // View fields leave FieldType at 0, so without the Extra test a search for units could return
  // one of them.
  for (const auto& field : Tab.Fields)
    if (field->Extra == 0 && field->FieldType == FieldType) return field.get();
  return nullptr;
}

TfraAcreage* TfraLand::FindAcreage(const TLFTab& Tab) const {
  for (const auto& field : Tab.Fields)
    if (field->Acreage) return field->Acreage;
  return nullptr;
}

TLFTab& TfraLand::ChooseTab(const TLand& Land) {
  const int n = StrToIntLoose(Land.LandType());
  // The number is checked against the count of tabs first, which also refuses every land of type 0
  // or more when there are no tabs. A single tab is then taken without comparing its TabIndex;
  // with several, one must match.
  if (n >= static_cast<int>(Tabs.size())) throw Exception(kInvalidLandTab);
  if (Tabs.size() == 1) return *Tabs[0];
  for (size_t i = 0; i < Tabs.size(); ++i)
    if (Tabs[i]->TabIndex == n) {
      // Makes the tab the one CurrentTab returns, so a later RetrieveLand reads the land just
      // shown.
      if (PageControl) PageControl->setCurrentIndex(static_cast<int>(i));
      return *Tabs[i];
    }
  throw Exception(kInvalidLandTab);
}

TLFTab& TfraLand::CurrentTab() const {
  if (Tabs.empty()) throw Exception("List index out of bounds (0)");
  if (Tabs.size() == 1 || !PageControl) return *Tabs[0];
  const int page = PageControl->currentIndex();
  if (page < 0 || page >= static_cast<int>(Tabs.size()))
    throw Exception("List index out of bounds (" + std::to_string(page) + ")");
  return *Tabs[static_cast<size_t>(page)];
}

void TfraLand::DisplayLand(const TLand& Land) {
  TLFTab& tab = ChooseTab(Land);
  // Only the chosen tab is filled; the others keep their text. The auto-chain field keeps its
  // setting, as its type has no land value.
  for (uint8_t type = 0; type < kFirstUnread; ++type) {
    const std::string* value = LandValue(Land, type);
    if (TLF* field = FindField(tab, type); value && field && field->Control)
      field->Control->SetText(text::Trim(*value));
  }
  if (TfraAcreage* acreage = FindAcreage(tab)) {
    TSectionMasks masks;
    Land.ParseSections(masks);
    acreage->LoadSelection(masks);
  }
}

void TfraLand::RetrieveLand(TLand& Land) const {
  const TLFTab& tab = CurrentTab();
  Land.LandType() = std::to_string(tab.TabIndex);
  // A value whose field the tab lacks is emptied, so nothing of the land's earlier contents
  // survives.
  for (uint8_t type = 0; type < kFirstUnread; ++type) {
    std::string* value = LandValue(Land, type);
    if (!value) continue;
    const TLF* field = FindField(tab, type);
    *value = field && field->Control ? text::Trim(field->Control->Text()) : std::string();
  }
  // Cleared first, so that a tab without a selector leaves no sections behind.
  Land.Sections().clear();
  if (const TfraAcreage* acreage = FindAcreage(tab)) Land.FormatSections(acreage->Masks);
}

void TfraLand::SetValidatedLand(const TLand& Land, const rtl::TStringList& ValidateFields) {
  TLFTab& tab = ChooseTab(Land);
  for (const TValidatedField& v : kValidatedFields) {
    // An empty value means the field was not confirmed. The text shown comes from Land, not from
    // this list.
    if (ValidateFields.Values(v.Name).empty()) continue;
    TLF* field = FindField(tab, v.Type);
    if (field && field->Control) field->Control->SetText(text::Trim(*LandValue(Land, v.Type)));
  }
}

void TfraLand::Locates() {
  if (Tabs.empty()) return;
  if (TLF* field = FindField(*Tabs[0], 6); field && field->Control)
    field->Control->SetText("LOCATES");
}

void TfraLand::SetFieldText(uint8_t FieldType, const std::string& Text) {
  for (auto& tab : Tabs)
    if (TLF* field = FindField(*tab, FieldType); field && field->Control)
      field->Control->SetText(text::Trim(Text));
}

void TfraLand::GetField(uint8_t FieldType, std::string& Text) const {
  Text.clear();
  // The first tab that has the field decides, even if its text is empty.
  for (const auto& tab : Tabs)
    if (const TLF* field = FindField(*tab, FieldType)) {
      if (field->Control) Text = text::Trim(field->Control->Text());
      return;
    }
}

std::string TfraLand::GetField(uint8_t FieldType) const {
  std::string text;
  GetField(FieldType, text);
  return text;
}

}  // namespace corvinel
