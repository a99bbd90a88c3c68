#pragma once
// County land-field layouts written in pixels (the layout holds twelfths of them), and the land's
// field of each land-field type.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>

#include "core/Index.h"
#include "core/Order.h"

namespace corvinel::testing {

// One layout entry in pixels.
struct TEntry {
  int Type;
  int Left, Top, Width, Height;
  const char* Caption;
  const char* Visible;
  int Tab;
};

inline std::unique_ptr<TLFOptions> Layout(std::initializer_list<TEntry> entries) {
  auto layout = std::make_unique<TLFOptions>();
  int order = 0;
  for (const TEntry& e : entries) {
    TLFOption* o = layout->NewItem();
    o->FieldType() = std::to_string(e.Type);
    o->Left() = std::to_string(e.Left * 12);
    o->Top() = std::to_string(e.Top * 12);
    o->Width() = std::to_string(e.Width * 12);
    o->Height() = std::to_string(e.Height * 12);
    o->TabOrder() = std::to_string(order++);
    o->Caption() = e.Caption;
    o->Visible() = e.Visible;
    o->Tab() = std::to_string(e.Tab);
  }
  return layout;
}

// The land's field of each land-field type.
inline const std::map<int, std::string& (TLand::*)()> kLandFields = {
    {0, &TLand::Units},         {1, &TLand::Lots},         {2, &TLand::Arbs},
    {3, &TLand::Blocks},        {4, &TLand::PreviousArb},  {5, &TLand::Addition},
    {6, &TLand::Subdivision},   {7, &TLand::PlatBookType}, {8, &TLand::PlatBookNo},
    {9, &TLand::PlatPageNo},    {10, &TLand::AbstractNo},  {11, &TLand::PID},
    {12, &TLand::LandComment},  {13, &TLand::Township},    {14, &TLand::Range},
    {16, &TLand::AbstractName}, {19, &TLand::Parcel},      {20, &TLand::PreviousParcel},
};

}  // namespace corvinel::testing
