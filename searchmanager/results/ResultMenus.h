#pragma once
// The menus of a results frame and the requests they send. The image-page menu: each item asks
// the host for the current row's image with one page mode.
#include <array>
#include <cstdint>

namespace corvinel {

class TfrmRequestImage;
class TSearchManagerClient;
class TIndex;

struct TPageMode {
  const char* Item;     // the menu item's objectName
  const char* Caption;  // its caption
  const char* Pages;    // the Pages text of the request
};

// The items of mnuPopVI, in menu order.
inline constexpr std::array<TPageMode, 4> kPageModes = {{
    {"mnuVIAll", "All Pages", "ALL"},
    {"mnuVIFirst", "First Page", "FIRST"},
    {"mnuVIFirstLast", "First and Last Page", "FIRSTLAST"},
    {"mnuVISelect", "Select Page", "SELECT"},
}};

// Fills a scan request form of Kind (0 scan, 1 scan and index) for the document of Record: the
// memo's lines, the client's county and mail settings, the document's values. The caller sets
// UserName and CompanyName.
void FillScanOnDemandRequest(TfrmRequestImage& Form, int32_t Kind, TSearchManagerClient& Client,
                             const TIndex& Record);

}  // namespace corvinel
