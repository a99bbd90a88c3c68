#pragma once
// The read-only twin of the land page in the "Validate Land" window: the same tabs and fields
// from the same layout, 35 pixels lower, none of them editable (the acreage selector still takes
// clicks), and six view fields per tab: the land's action and date above, four replat fields
// below.
#include "searchmanager/criteria/LandFrame.h"

namespace corvinel {

class TVLand;

class TfraLandVL : public TfraLand {
  Q_OBJECT

 public:
  // Kinds of view field.
  enum : uint8_t {
    vfAction = 1,
    vfDate = 2,
    vfReplatArbs = 3,
    vfReplatUnits = 4,
    vfReplatLots = 5,
    vfReplatBlocks = 6
  };

  explicit TfraLandVL(QWidget* parent = nullptr);

  // As the land page shows a land, then the action, date and (for a replat) replat fields.
  void DisplayLand(const TVLand& Land);
  // A view field of a tab; null when the tab has none of that kind.
  TUberControl* ViewField(const TLFTab& Tab, uint8_t Kind) const;

 protected:
  int TopShift() const override { return 35; }
  void AddViewFields(TLFTab& Tab, bool BeforeLayoutFields) override;
  void FinishControl(TUberControl& Control) override;
};

}  // namespace corvinel
