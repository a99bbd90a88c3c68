/*
 * Fills in a results report for one search and previews the reports of a run together.
 * SetUpResultsReport writes the header labels from the search's criteria, sets the title, loads
 * the rowset file and, for a Legacy report, sets the sort order and column captions. The rowset
 * file must exist by then, and LandFieldSlots must describe that same rowset. PreviewReports hands
 * the finished reports to one composite.
 */
#include "searchmanager/reports/ResultsReportRun.h"

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "platform/report/Preview.h"
#include "platform/rtl/DateTime.h"
#include "platform/text/Text.h"
#include "searchmanager/reports/ResultsReport.h"
#include "searchmanager/reports/ResultsView.h"

namespace corvinel {
namespace {

// Anything but TRUE counts as false, an empty text included; letter case and outer spaces do not
// matter.
bool IsTrue(const std::string& value) { return text::UpperCase(text::Trim(value)) == "TRUE"; }

const char* const kLegacyTitles[] = {"SearchManager Parties Search Results",
                                     "SearchManager Properties Search Results",
                                     "SearchManager Other Search Results"};
const char* const kBaseTitles[] = {"Base Report Parties Search Results",
                                   "Base Report Properties Search Results",
                                   "Base Report Other Search Results"};
const char* const kSlotCaptions[] = {"Lot", "Block", "Section",   "Twnshp",   "Range",
                                     "ARB", "QTR",   "Plat Book", "Plat Page"};

// The header labels of one search's report.
void FillHeader(TResultsReport& report, const TResultsView& view, const TReportedSearch& search,
                bool selectedOnly, const std::string& orderNo) {
  // Used when the search has no criteria or no options, so the lookups below need no null checks.
  // The options reference may point here, so this object must live as long.
  const TSearchOptions empty;
  const TCriteria* criteria = search.Set->Criteria();
  const TSearchOptions& options =
      criteria && criteria->SearchOptions() ? *criteria->SearchOptions() : empty;
  report.SetLabel("lblFilter", text::UpperCase(search.FilterName));
  report.SetLabel("lblPrinted", selectedOnly ? "Selected" : "ALL");
  // Only "0" reads as Off; an empty setting shows On.
  report.SetLabel("lblAR", text::UpperCase(text::Trim(options.UseAR())) == "0" ? "Off" : "On");
  const std::string docTypes = text::Trim(options.DocTypes());
  report.SetLabel("lblDocTypes", docTypes.empty() ? "ALL" : docTypes);
  const bool autoChainShown = criteria && IsTrue(criteria->DisplayOptions().SearchWithAutoChain());
  // Name options and Auto Chain never appear together: each branch blanks the labels of the other.
  if (!criteria || criteria->SearchType() != "NAME") {
    report.Blank({"QRLabel19", "lblType", "QRLabel20", "lblSource"});
    // Auto Chain shows just for the Properties group, and there only if the display options ask
    // for it.
    if (search.Group == 1 && autoChainShown)
      report.SetLabel("lblAutoChain", IsTrue(options.UseAutoChain()) ? "On" : "Off");
    else report.Blank({"QRLabel11", "lblAutoChain"});
    report.Blank({"QRLabel15", "lblLegacy", "QRLabel17", "lblInitial", "QRLabel18", "lblNickname",
                  "QRLabel2", "lblSoundex", "QRLabel3", "lblThreshold"});
  } else {
    const std::string types = text::Trim(options.NameTypes()),
                      source = text::Trim(options.Source());
    report.SetLabel("lblType", types.empty() ? "ALL" : types);
    report.SetLabel("lblSource", source.empty() ? "ALL" : source);
    report.Blank({"QRLabel11", "lblAutoChain"});
    report.SetLabel("lblLegacy", IsTrue(options.UseLegacy()) ? "On" : "Off");
    report.SetLabel("lblInitial", IsTrue(options.UseInitial()) ? "On" : "Off");
    report.SetLabel("lblNickname", IsTrue(options.UseNickName()) ? "On" : "Off");
    if (TextToBool(options.UseSoundex())) {
      report.SetLabel("lblSoundex", "TRUE");
      report.SetLabel("lblThreshold", options.SoundexMatchingPercent() + "%");
    } else {
      report.SetLabel("lblSoundex", "FALSE");
      report.Blank({"QRLabel3", "lblThreshold"});
    }
  }
  // GridRows includes the heading row, so 51 grid rows read as "50 Records Found".
  report.SetLabel("lblRecsFnd", std::to_string(search.GridRows - 1) + " Records Found");
  report.SetLabel("lblOrderNo", orderNo);
  if (orderNo.empty()) report.Blank({"QRLabel1", "lblOrderNo"});
  report.SetLabel("lblDateTime", rtl::DateTimeToStr(rtl::Now()));
  report.SetLabel("lblDateTimeOfRun", UTCTextToLocalText(search.Set->DateRun()));
  report.SetLabel("lblEffDateTo", search.Set->MDYEffectiveDateTo());
  report.SetLabel("lblUser", view.UserName());
  report.SetLabel("lblCounty", text::Trim(view.County()));
  report.SetLabel("lblSearchCriteria", criteria ? criteria->Describe() : "");
}

}  // namespace

void SetUpResultsReport(TResultsReport& Report, const TResultsView& View,
                        const TReportedSearch& Search, const TReportRun& Run,
                        const std::string& RowsetFile, const std::array<int, 9>& LandFieldSlots) {
  FillHeader(Report, View, Search, Run.SelectedOnly, Run.OrderNo);
  // Group indexes the title arrays directly and so must be 0, 1 or 2.
  Report.SetLabel("lblRepTitle",
                  Run.Legacy ? kLegacyTitles[Search.Group] : kBaseTitles[Search.Group]);
  Report.Title = Report.LabelCaption("lblRepTitle");
  Report.DataSet.LoadFromFile(RowsetFile);
  // The Base rowset has no SORTING or DATESORT columns, so no sort is set for it.
  if (!Run.Legacy) return;
  // Parties sort by DATESORT alone. The other groups sort by the land key first, and DATESORT then
  // orders rows with equal keys.
  Report.DataSet.SetSort(std::string(Search.Group != 0 ? "SORTING ASC, " : "") + "DATESORT DESC");
  const char* pageNames[] = {"lblField1", "lblField2", "lblField3", "lblField4",
                             "lblField5", "lblField6", "lblField7"};
  const char* titleNames[] = {"lblLot",   "lblBlock", "lblSection", "lblTownship",
                              "lblRange", "lblArb",   "lblQtr"};
  for (int s = 0; s < 7; ++s) {
    // Slot 0 means the rowset lacks that land column, so both its page heading and its title
    // heading go blank.
    const std::string caption = LandFieldSlots[static_cast<size_t>(s)] ? kSlotCaptions[s] : "";
    Report.SetLabel(pageNames[s], caption);
    Report.SetLabel(titleNames[s], caption);
  }
  // Plat book and page share one column, which keeps its heading while either of them is present.
  if (!LandFieldSlots[7] && !LandFieldSlots[8])
    Report.Blank({"lblField8Field9", "lblPlatBkPg", "QRLabel25"});
}

void PreviewReports(const std::vector<std::unique_ptr<report::TReport>>& Reports) {
  report::TCompositeReport composite;
  // Only raw pointers go to the composite; Reports keeps ownership and must outlive the rendering.
  composite.OnAddReports = [&](std::vector<report::TReport*>& reports) {
    for (const auto& r : Reports) reports.push_back(r.get());
  };
  report::Preview(composite.Render());
}

}  // namespace corvinel
