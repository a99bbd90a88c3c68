/*
 * Adds view fields round the layout fields of each tab and makes the controls read-only. The base
 * class's Build calls AddViewFields twice per tab and FinishControl once per control; DisplayLand
 * then fills the view fields after the base has filled the rest.
 */
#include "searchmanager/criteria/LandFrameVL.h"

#include "core/Index.h"
#include "platform/text/Text.h"
#include "searchmanager/criteria/UberControl.h"

namespace corvinel {

namespace {

struct TViewField {
  // Stored in TLF::Extra, so it must not be 0, which marks a layout field.
  uint8_t Kind;
  const char* Caption;
  int Left, Top;
};
constexpr TViewField kViewFields[] = {
    {TfraLandVL::vfAction, "Action", 15, 10},
    {TfraLandVL::vfDate, "Date", 285, 10},
    {TfraLandVL::vfReplatArbs, "Arbs (Replat)", 15, 450},
    {TfraLandVL::vfReplatUnits, "Units (Replat)", 285, 450},
    {TfraLandVL::vfReplatLots, "Lots (Replat)", 15, 482},
    {TfraLandVL::vfReplatBlocks, "Blocks (Replat)", 285, 482},
};
// The upper row ends at 10 + 24 = 34, just above where the shift of 35 puts layout fields with Top
// 0.
constexpr int kViewWidth = 250, kViewHeight = 24;

}  // namespace

TfraLandVL::TfraLandVL(QWidget* parent) : TfraLand(parent) { setObjectName("fraLandVL"); }

void TfraLandVL::AddViewFields(TLFTab& Tab, bool BeforeLayoutFields) {
  for (const TViewField& v : kViewFields) {
    // Relies on the order of the enum: action and date come before the layout fields, the replat
    // kinds after.
    if ((v.Kind <= vfDate) != BeforeLayoutFields) continue;
    auto field = std::make_unique<TLF>();
    field->Extra = v.Kind;
    field->Caption = v.Caption;
    field->Bounds = {v.Left, v.Top, v.Left + kViewWidth, v.Top + kViewHeight};
    field->Index = static_cast<int>(Tab.Fields.size());
    Tab.Fields.push_back(std::move(field));
  }
}

void TfraLandVL::FinishControl(TUberControl& Control) {
  Control.SetReadOnly(true);
  // Replat fields start hidden; DisplayLand shows them for a replat.
  for (const auto& tab : Tabs)
    for (const auto& field : tab->Fields)
      if (field->Control == &Control && field->Extra >= vfReplatArbs) Control.hide();
}

TUberControl* TfraLandVL::ViewField(const TLFTab& Tab, uint8_t Kind) const {
  for (const auto& field : Tab.Fields)
    if (field->Extra == Kind) return field->Control;
  return nullptr;
}

void TfraLandVL::DisplayLand(const TVLand& Land) {
  TfraLand::DisplayLand(Land);
  const TLFTab& tab = ChooseTab(Land);
  auto show = [&](uint8_t kind, const std::string& value, bool visible) {
    if (TUberControl* field = ViewField(tab, kind)) {
      field->SetText(value);
      field->setVisible(visible);
    }
  };
  show(vfAction, text::UpperCase(Land.Action()), true);
  show(vfDate, Land.PlatDate(), true);
  const bool replat = text::UpperCase(text::Trim(Land.Action())) == "REPLAT";
  // Emptied as well as hidden otherwise, so no text of an earlier land remains.
  show(vfReplatArbs, replat ? text::UpperCase(Land.ReplatArbs()) : "", replat);
  show(vfReplatUnits, replat ? text::UpperCase(Land.ReplatUnits()) : "", replat);
  show(vfReplatLots, replat ? text::UpperCase(Land.ReplatLots()) : "", replat);
  show(vfReplatBlocks, replat ? text::UpperCase(Land.ReplatBlocks()) : "", replat);
}

}  // namespace corvinel
