#pragma once
// What the Legacy and Base search-results reports share: Letter landscape with half-inch margins,
// the title band with the search's header labels, the column headings in the title's child band
// on the first page and in the page header on every later page, the summary with the record
// count and "<< END OF SEARCH >>", and the page footer with the print time and page number.
#include <string>
#include <vector>

#include "platform/report/Report.h"

namespace corvinel {

class TResultsReport : public report::TReport {
 public:
  explicit TResultsReport(const std::string& DesignTitle);

  // False when a print run starts, true once the title band printed.
  bool TitlePrinted = false;

  // Blanks the captions or values of these labels (labels not applying to a search).
  void Blank(std::initializer_list<const char*> Labels);
  void SetLabel(const std::string& LabelName, const std::string& Caption) {
    Label(LabelName).Caption = Caption;
  }
  std::string LabelCaption(const std::string& LabelName) const { return Label(LabelName).Caption; }

  // The trimmed value of a field in the current row; false (and nothing) when it cannot be read.
  bool TryField(const std::string& Field, std::string& Value) const;
  // Blank when the field cannot be read.
  std::string FieldOrBlank(const std::string& Field) const;

 protected:
  static constexpr double kWidth = 720;  // ten inches between the margins
  static report::TFontSpec Font(bool Bold = false, double Size = 10, bool Italic = false,
                                bool Underline = false);
  // The heading bands: the page header (only once the title printed) and the title's child.
  report::TReportBand& PageHeadings() const { return *Band("QRBand2"); }
  report::TReportBand& TitleHeadings() const { return *Band("ChildBand1"); }
  // Adds the summary and the footer; the subclasses call it after their detail bands.
  void AddSummaryAndFooter(const std::string& DisclaimerName, double FooterFrameWidth);
  // The detail band's two boxes (QRShape1, QRShape2): Shade and a thick frame; white and thin on
  // related rows (ISRELATED "R", read unguarded: a rowset without it stops the print); white on
  // rows without a document type; no rule above chain-info rows.
  void ShadeDetail(report::TReportBand& Band, const QColor& Shade);
  // A "GR:" or "GE:" caption, blank on chain-info rows.
  void PartyCaption(const std::string& CaptionLabel, const std::string& Caption);
};

}  // namespace corvinel
