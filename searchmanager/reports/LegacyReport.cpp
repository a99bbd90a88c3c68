/*
 * Lays out the Legacy report in its constructor and fills in the parts that depend on the current
 * row through BeforePrint handlers. The heading bands and the detail band use matching column
 * positions, and child bands of the detail carry the parties, amount, remarks and related
 * documents. Each handler reads the row's fields as its band comes up and clears Print when there
 * is nothing to show. FitDocTypes changes the finished layout, so it belongs after construction
 * and before printing.
 */
#include "searchmanager/reports/LegacyReport.h"

#include <algorithm>

#include "platform/report/Report.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {
namespace {

using report::TBandKind;
using report::TReportBand;

// The trimmed parts of a "; "-joined field; none for an empty field or one that cannot be read.
std::vector<std::string> Parts(const TResultsReport& report, const std::string& field) {
  // "WD; MTG" gives "WD" and "MTG". Empty parts are kept so that positions still match between
  // lists: "WD;;MTG" has three parts, and a trailing ";" adds an empty last one.
  std::vector<std::string> parts;
  std::string value;
  if (!report.TryField(field, value) || value.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t at = value.find(';', start);
    parts.push_back(
        text::Trim(value.substr(start, at == std::string::npos ? std::string::npos : at - start)));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// "DocType/DocNo: WD/123; MTG/456; " for the lists present, each index's parts joined by "/".
std::string Group(const TResultsReport& report,
                  std::initializer_list<std::pair<const char*, const char*>> fields) {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> lists;
  size_t longest = 0;
  for (const auto& [name, field] : fields) {
    std::vector<std::string> parts = Parts(report, field);
    // A list without parts drops out together with its name, so the heading names just the lists
    // that supply values.
    if (parts.empty()) continue;
    names.emplace_back(name);
    longest = std::max(longest, parts.size());
    lists.push_back(std::move(parts));
  }
  if (lists.empty()) return {};
  std::string heading;
  for (size_t i = 0; i < names.size(); ++i) heading += (i ? "/" : "") + names[i];
  std::string out = heading + ": ";
  // Items are paired by position up to the longest list. Types "WD; MTG" with the single number
  // "123" give "WD/123; MTG; ", as the exhausted list adds neither text nor slash.
  for (size_t i = 0; i < longest; ++i) {
    std::string item;
    // A flag and not the list's index decides on the slash, because the first list may already be
    // exhausted when a later one still has a part.
    bool first = true;
    for (const auto& list : lists)
      if (i < list.size()) {
        item += (first ? "" : "/") + list[i];
        first = false;
      }
    out += item + "; ";
  }
  // A further "; " closes the group and parts it from the one that follows: a lone WD/123 ends as
  // "WD/123; ; ".
  return out + "; ";
}

}  // namespace

TfrmLegacyReport::TfrmLegacyReport() : TResultsReport("SearchManager Name Search Results") {
  const auto headingFont = Font(true, 9, true);
  // Both heading bands get the same columns under different label names. The x positions have to
  // agree with those of the detail labels below, or headings no longer stand over their values.
  auto addHeadings = [&](TReportBand& band, const std::vector<std::string>& legalNames,
                         const char* platName) {
    band.AddLabel(band.Name + "DocType", "Doc Type", 0, 10, 70, headingFont);
    band.AddLabel(band.Name + "RecDate", "Rec Date", 76, 10, 60, headingFont);
    band.AddLabel(band.Name + "BookPage", "Book/Page", 140, 10, 90, headingFont);
    band.AddLabel(band.Name + "DocNo", "Document#", 240, 10, 120, headingFont);
    const char* captions[] = {"Lot", "Block", "Section", "Twnshp", "Range", "ARB", "QTR"};
    // The captions are taken by index, so legalNames may hold seven names at most. The third one
    // lands at 380 + 40 * 2 = 460, as Field3 does in the detail band.
    for (size_t i = 0; i < legalNames.size(); ++i)
      band.AddLabel(legalNames[i], captions[i], 380 + 40.0 * static_cast<double>(i), 10, 40,
                    headingFont);
    band.AddLabel(platName, "Plat Book/Page", 660, 10, 60, headingFont);
  };
  addHeadings(
      PageHeadings(),
      {"lblField1", "lblField2", "lblField3", "lblField4", "lblField5", "lblField6", "lblField7"},
      "lblField8Field9");
  addHeadings(TitleHeadings(),
              {"lblLot", "lblBlock", "lblSection", "lblTownship", "lblRange", "lblArb", "lblQtr"},
              "lblPlatBkPg");

  TReportBand& detail = AddBand("BandDetail", TBandKind::Detail, 24);
  detail.AddShape("QRShape1", QRectF(74, 2, 300, 20));
  detail.AddShape("QRShape2", QRectF(376, 2, 344, 20));
  detail.AddDataLabel("QRDBText1", "Index.DocType", 0, 6, 72, Font(true, 9));
  detail.AddDataLabel("QRDBText2", "Index.FiledDate", 78, 6, 60, Font(false, 9));
  detail.AddDataLabel("QRDBText3", "Index.BookNo", 140, 6, 42, Font(false, 9)).Align =
      report::TLabelAlign::Right;
  detail.AddLabel("QRLabel14", "/", 184, 6, 6, Font(false, 9));
  detail.AddDataLabel("QRDBText4", "Index.PageNo", 192, 6, 46, Font(false, 9));
  detail.AddDataLabel("QRDBText5", "Index.DocNo", 240, 6, 130, Font(false, 9));
  for (int i = 0; i < 7; ++i)
    detail.AddDataLabel("QRDBTextField" + std::to_string(i + 1), "Field" + std::to_string(i + 1),
                        380 + 40.0 * i, 6, 38, Font(false, 9));
  detail.AddDataLabel("QRDBTextField8", "Field8", 660, 6, 28, Font(false, 9)).Align =
      report::TLabelAlign::Right;
  detail.AddLabel("QRLabel25", "/", 690, 6, 6, Font(false, 9));
  detail.AddDataLabel("QRDBTextField9", "Field9", 697, 6, 22, Font(false, 9));
  // Runs for each row, because the slashes are fixed labels that must vanish when there is nothing
  // to separate. A slash stays if either side has text, as in "12/", and goes if both are empty or
  // a field cannot be read.
  detail.BeforePrint = [this](TReportBand& band, bool&) {
    ShadeDetail(band, QColor(192, 192, 192));
    std::string book, page, plat8, plat9;
    const bool bookRead = TryField("Index.BookNo", book) && TryField("Index.PageNo", page);
    SetLabel("QRLabel14", !bookRead || (book.empty() && page.empty()) ? "" : "/");
    const bool platRead = TryField("Field8", plat8) && TryField("Field9", plat9);
    SetLabel("QRLabel25", !platRead || (plat8.empty() && plat9.empty()) ? "" : "/");
  };

  // Adds a caption and value line below the detail band and returns the band, so that the caller
  // can attach its own BeforePrint. AutoStretch is set for values longer than one line.
  auto line = [&](const char* band, const char* captionName, const char* caption, const char* field,
                  bool bold) {
    TReportBand& b = detail.AddChild(band, 14);
    b.AddLabel(captionName, caption, 74, 1, 50, Font(false, 9));
    b.AddDataLabel(std::string(band) + "Value", field, 124, 1, kWidth - 124, Font(bold, 9))
        .AutoStretch = true;
    return &b;
  };
  TReportBand* gr = line("BandDetailChild1", "lblGrantor", "GR:", "Grantor.Full", true);
  gr->BeforePrint = [this](TReportBand&, bool& Print) {
    PartyCaption("lblGrantor", "GR:");
    Print = !FieldOrBlank("Grantor.Full").empty();
  };
  TReportBand* ge = line("BandDetailChild2", "lblGrantee", "GE:", "Grantee.Full", true);
  ge->BeforePrint = [this](TReportBand&, bool& Print) {
    PartyCaption("lblGrantee", "GE:");
    Print = !FieldOrBlank("Grantee.Full").empty();
  };
  line("BandDetailChild3", "QRLabel26", "Amount:", "Index.Consideration", false)->BeforePrint =
      [this](TReportBand&, bool& Print) { Print = !FieldOrBlank("Index.Consideration").empty(); };
  line("BandDetailChild4", "QRLabel27", "Remarks:", "Index.Comment", false)->BeforePrint =
      [this](TReportBand&, bool& Print) { Print = !FieldOrBlank("Index.Comment").empty(); };
  TReportBand& related = detail.AddChild("BandDetailChild5", 14);
  related.AddLabel("lblRelated", "", 74, 1, kWidth - 74, Font(false, 9)).AutoStretch = true;
  related.AddDataLabel("QRDBText20", "RELATED", 74, 1, 10, Font(false, 9));
  related.BeforePrint = [this](TReportBand&, bool& Print) {
    const std::string text = RelatedText();
    SetLabel("lblRelated", text);
    // RelatedText returns exactly this prefix when neither group has values, so a change to the
    // prefix there must be made here too.
    Print = text != "Related: ";
  };
  AddSummaryAndFooter("lblDisclaimer", 1);
}

// Measures with the font of the Doc Type value itself, then gives the extra width to that column
// and squeezes the rest into what remains. It takes the positions for those the constructor set,
// so run it once per report; a second call would shift the moved columns again.
void TfrmLegacyReport::FitDocTypes(const std::vector<std::string>& DocTypes) {
  constexpr double kDocTypeWidth = 72, kRestFrom = 74, kMostWidth = kWidth / 3;
  TReportBand& detail = *Band("BandDetail");
  const report::TFontSpec& font = Label("QRDBText1").Font;
  double widest = 0;
  for (const std::string& type : DocTypes)
    widest = std::max(widest, report::TextWidth(font, text::Trim(type)) + 2);
  const double width = std::min(kMostWidth, widest);
  // The column is never made narrower than it was built; an empty list leaves the layout alone.
  if (width <= kDocTypeWidth) return;
  const double shift = width - kDocTypeWidth;
  // If kWidth were 720 and the widest type took 100, shift would be 28 and scale (646 - 28) / 646
  // = 0.957. A label at 380 would move to 74 + 28 + 306 * 0.957, about 395, while a right edge at
  // 720 would stay at 720.
  const double scale = (kWidth - kRestFrom - shift) / (kWidth - kRestFrom);
  const auto place = [&](QRectF& rect) {
    // Only the Doc Type labels start left of this limit; they grow in place. The first box starts
    // at 74 itself and is moved and scaled with the other columns.
    if (rect.left() < kRestFrom - 1) {
      rect.setWidth(rect.width() + shift);
      return;
    }
    rect = QRectF(kRestFrom + shift + (rect.left() - kRestFrom) * scale, rect.top(),
                  rect.width() * scale, rect.height());
  };
  // All three bands go through the same mapping, which keeps headings, values and boxes lined up.
  // Text sizes are not scaled, only the rectangles.
  for (TReportBand* band : {&PageHeadings(), &TitleHeadings(), &detail}) {
    for (const auto& label : band->Labels) place(label->Rect);
    for (const auto& shape : band->Shapes) place(shape->Rect);
  }
}

std::string TfrmLegacyReport::RelatedText() const {
  return "Related: " +
         Group(*this, {{"DocType", "Related.RDocType"}, {"DocNo", "Related.RDocNo"}}) +
         Group(*this, {{"BookType", "Related.RBookType"},
                       {"BookNo", "Related.RBookNo"},
                       {"PageNo", "Related.RPageNo"}});
}

}  // namespace corvinel
