/*
 * Lays out the bands and labels common to the search-results reports and adjusts the parts that
 * change from row to row. The constructor creates the header labels, and later code reaches them
 * by name through Label, so the names link layout and data. TitlePrinted moves the column headings
 * from the title's child band to the page header after the first page. The row helpers read the
 * current row of DataSet and set shapes and captions from it.
 */
#include "searchmanager/reports/ResultsReport.h"

#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel {

using report::TBandKind;
using report::TLabelAlign;

report::TFontSpec TResultsReport::Font(bool Bold, double Size, bool Italic, bool Underline) {
  report::TFontSpec f;
  f.Bold = Bold;
  f.Size = Size;
  f.Italic = Italic;
  f.Underline = Underline;
  return f;
}

TResultsReport::TResultsReport(const std::string& DesignTitle) {
  // Each run must start with the flag off again, or the page header would repeat the headings on
  // page one.
  OnStartRun = [this](report::TReport&) { TitlePrinted = false; };

  report::TReportBand& headings = AddBand("QRBand2", TBandKind::PageHeader, 34);
  // The page header of page one is asked before the title has printed, so it stays out and
  // ChildBand1 shows the headings there instead.
  headings.BeforePrint = [this](report::TReportBand&, bool& Print) { Print = TitlePrinted; };

  report::TReportBand& title = AddBand("PageHeaderBand1", TBandKind::Title, 150);
  title.BeforePrint = [this](report::TReportBand&, bool&) { TitlePrinted = true; };
  title.AddLabel("lblRepTitle", DesignTitle, 0, 0, kWidth, Font(true, 14)).Align =
      TLabelAlign::Center;
  title.AddLabel("lblCounty", "", 0, 20, kWidth, Font(true, 12)).Align = TLabelAlign::Center;
  struct TPair {
    const char* captionName;
    const char* caption;
    const char* value;
    double x, y, valueX;
  };
  const TPair pairs[] = {
      {"QRLabel1", "Order #:", "lblOrderNo", 0, 42, 55},
      {"QRLabel12", "Date/Time of Run:", "lblDateTimeOfRun", 240, 42, 340},
      {"QRLabel13", "User:", "lblUser", 520, 42, 555},
      {"QRLabel4", "Eff Date:", "lblEffDateTo", 0, 56, 55},
      {"QRLabel6", "A/R:", "lblAR", 0, 90, 30},
      {"QRLabel7", "Doc Types:", "lblDocTypes", 90, 90, 150},
      {"QRLabel11", "Auto Chain:", "lblAutoChain", 330, 90, 395},
      {"QRLabel8", "Printed:", "lblPrinted", 460, 90, 505},
      {"QRLabel9", "Filter:", "lblFilter", 580, 90, 615},
      {"QRLabel15", "Legacy:", "lblLegacy", 0, 104, 45},
      {"QRLabel17", "Initial:", "lblInitial", 90, 104, 130},
      {"QRLabel18", "Nickname:", "lblNickname", 180, 104, 240},
      {"QRLabel2", "Soundexed:", "lblSoundex", 330, 104, 395},
      {"QRLabel3", "Threshold:", "lblThreshold", 460, 104, 520},
      {"QRLabel19", "Name Type:", "lblType", 0, 118, 65},
      {"QRLabel20", "Source:", "lblSource", 330, 118, 375},
  };
  for (const TPair& p : pairs) {
    const bool order = std::string(p.value) == "lblOrderNo";
    // A caption runs up to where its value starts: "User:" begins at 520 and its value at 555, so
    // the caption is 35 wide.
    title.AddLabel(p.captionName, p.caption, p.x, p.y, p.valueX - p.x,
                   Font(false, 10, false, order));
    title.AddLabel(p.value, "", p.valueX, p.y, 140, Font(true, 10, false, order));
  }
  title.AddLabel("QRLabel5", "Search Criteria", 0, 74, 120, Font(true, 10, false, true));
  title.AddLabel("QRLabel21", "Searched by:", 0, 132, 75);
  title.AddLabel("lblSearchCriteria", "", 75, 132, kWidth - 75, Font(true)).AutoStretch = true;

  report::TReportBand& child = title.AddChild("ChildBand1", 34);
  child.FrameTop = child.FrameBottom = true;
}

void TResultsReport::AddSummaryAndFooter(const std::string& DisclaimerName,
                                         double FooterFrameWidth) {
  report::TReportBand& summary = AddBand("QRBand1", TBandKind::Summary, 70);
  summary.AddLabel("lblRecsFnd", "", 0, 6, 200, Font(true));
  summary.AddLabel("QRLabel22", "<< END OF SEARCH >>", 0, 6, kWidth, Font(true)).Align =
      TLabelAlign::Center;
  summary
      .AddLabel(
          DisclaimerName,
          "The information in this report is compiled from public records and is provided as is. "
          "It is not warranted to be complete or accurate, and the data vendor is not liable for "
          "any loss arising from its use.",
          0, 26, kWidth, Font(false, 8))
      .AutoStretch = true;
  report::TReportBand& footer = AddBand("PageFooterBand1", TBandKind::PageFooter, 20);
  footer.FrameTop = true;
  footer.FrameWidth = FooterFrameWidth;
  footer.AddLabel("lblDateTime", "", 0, 4, 250);
  // "Page:" starts at 650 and the number at 685, both 35 wide, so the pair ends at the right
  // margin, 720.
  footer.AddLabel("QRLabel23", "Page:", kWidth - 70, 4, 35);
  footer.AddLabel("QRSysData1", "", kWidth - 35, 4, 35).PageNumber = true;
}

void TResultsReport::Blank(std::initializer_list<const char*> Labels) {
  for (const char* name : Labels) Label(name).Caption.clear();
}

// An unreadable field becomes false instead of an exception, and Value is cleared so that no text
// from an earlier read survives.
bool TResultsReport::TryField(const std::string& Field, std::string& Value) const {
  try {
    Value = text::Trim(DataSet.FieldByName(Field));
    return true;
  } catch (const Exception&) {
    Value.clear();
    return false;
  }
}

std::string TResultsReport::FieldOrBlank(const std::string& Field) const {
  std::string value;
  TryField(Field, value);
  return value;
}

void TResultsReport::ShadeDetail(report::TReportBand& Band, const QColor& Shade) {
  report::TReportShape& first = Shape("QRShape1");
  report::TReportShape& second = Shape("QRShape2");
  // The shapes and the band keep their settings between rows, so the ordinary look is set first
  // and the exceptions below override it.
  first.Fill = second.Fill = Shade;
  Band.FrameWidth = first.FrameWidth = second.FrameWidth = 3;
  if (text::UpperCase(text::Trim(DataSet.FieldByName("ISRELATED"))) == "R") {
    first.Fill = second.Fill = Qt::white;
    Band.FrameWidth = first.FrameWidth = second.FrameWidth = 1;
  }
  std::string docType;
  const bool read = TryField("Index.DocType", docType);
  // Only the fill changes here: an unrelated row with no document type turns white but keeps the
  // thick frame of 3.
  if (read && docType.empty()) first.Fill = second.Fill = Qt::white;
  // A row whose document type cannot be read counts as ordinary and keeps its top rule.
  Band.FrameTop = !(read && text::UpperCase(docType) == "CHAIN INFO");
}

void TResultsReport::PartyCaption(const std::string& CaptionLabel, const std::string& Caption) {
  std::string docType;
  const bool read = TryField("Index.DocType", docType);
  // Unlike in ShadeDetail, an unreadable document type is treated like CHAIN INFO here and blanks
  // the caption.
  Label(CaptionLabel).Caption = !read || text::UpperCase(docType) == "CHAIN INFO" ? "" : Caption;
}

}  // namespace corvinel
