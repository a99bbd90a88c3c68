// The Legacy and Base report layouts row by row over rowsets of their own, and the Base
// report's options dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "searchmanager/reports/BaseReport.h"
#include "searchmanager/reports/LegacyReport.h"

namespace corvinel {
namespace {

using report::TRenderedBand;

// A rowset of the given fields (ISRELATED added) and rows of values in that order.
std::string Rowset(std::vector<std::string> fields,
                   const std::vector<std::vector<std::string>>& rows) {
  // Declares the fields just as passed, so a caller that needs ISRELATED lists it itself. Values
  // go into the XML unescaped and must not hold quotes, & or <.
  std::string s = "<xml xmlns:s=\"s\" xmlns:rs=\"rs\" xmlns:z=\"z\"><s:Schema><s:ElementType>";
  for (const std::string& f : fields) s += "<s:AttributeType name=\"" + f + "\"/>";
  s += "</s:ElementType></s:Schema><rs:data>";
  for (const auto& row : rows) {
    s += "<z:row";
    // A row shorter than the field list gets empty attributes for the rest, so the attributes are
    // still there.
    for (size_t i = 0; i < fields.size(); ++i)
      s += " " + fields[i] + "=\"" + (i < row.size() ? row[i] : "") + "\"";
    s += "/>";
  }
  return s + "</rs:data></xml>";
}

// The detail band of each row with the bands printed after it, in print order.
std::vector<std::vector<const TRenderedBand*>> Rows(const report::TReportDocument& doc) {
  // The result points into doc, which must outlive it; the callers keep the document in a named
  // variable for that. The list runs across pages, so child bands that move to the next page still
  // join their row.
  std::vector<std::vector<const TRenderedBand*>> rows;
  for (const report::TPage& page : doc.Pages)
    for (const TRenderedBand& b : page.Bands) {
      // A detail band opens a new row. Bands of other kinds, and child bands before the first
      // detail, belong to no row and are skipped.
      if (b.Name == "BandDetail") rows.emplace_back();
      else if (b.Kind != report::TBandKind::Child || rows.empty()) continue;
      rows.back().push_back(&b);
    }
  return rows;
}

std::string Joined(const std::vector<const TRenderedBand*>& bands) {
  std::string s;
  for (const TRenderedBand* b : bands) {
    s += b->Name + ":";
    for (const std::string& t : b->Texts) s += " " + t;
    s += "\n";
  }
  return s;
}

TEST(LegacyReport, RowsAndTheirLines) {
  TfrmLegacyReport report;
  report.DataSet.LoadFromText(
      Rowset({"Index.DocType", "Index.DocNo", "Grantor.Full", "Grantee.Full", "Index.Consideration",
              "Related.RDocType", "Related.RDocNo", "Index.BookNo", "Index.PageNo", "ISRELATED"},
             {{"WD", "1", "SMITH", "JONES", "$10.00; ", "WD; MTG", "123; 456", "12", ""},
              {"chain info", "2", "DOE", "", "", "WARRANTY DEED", "", "", "", ""},
              {"REL", "3", "", "", "", "", "", "", "", "R"},
              {"", "4", "", "", "", "", "", "", "", ""}}));
  const report::TReportDocument doc = report.Render();
  const auto rows = Rows(doc);
  ASSERT_EQ(rows.size(), 4u);
  // The related types and numbers are split at the semicolons and paired by position: "WD; MTG"
  // with "123; 456" gives WD/123 and MTG/456. Bands without a value, such as those for the names
  // in the last row, are left out.
  EXPECT_EQ(Joined(rows[0]),
            "BandDetail: WD 12 / 1\n"
            "BandDetailChild1: GR: SMITH\n"
            "BandDetailChild2: GE: JONES\n"
            "BandDetailChild3: Amount: $10.00; \n"
            "BandDetailChild5: Related: DocType/DocNo: WD/123; MTG/456; ; \n");
  // Chain info: the names print without their caption; a two-word type stays one part.
  EXPECT_EQ(Joined(rows[1]),
            "BandDetail: chain info 2\n"
            "BandDetailChild1: DOE\n"
            "BandDetailChild5: Related: DocType: WARRANTY DEED; ; \n");
  EXPECT_EQ(Joined(rows[3]), "BandDetail: 4\n");

  // Boxes and rules: silver with a thick frame; related rows white and thin; no document type
  // white and thick; no rule above chain info.
  const report::TPage& page = doc.Pages[0];
  // The page holds two boxes for a row, so the step of 2 takes the first of each pair and four
  // rows give four entries.
  std::vector<std::pair<QColor, double>> boxes;
  for (size_t i = 0; i < page.Boxes.size(); i += 2)
    boxes.emplace_back(page.Boxes[i].Fill, page.Boxes[i].FrameWidth);
  // Three pixels and one pixel at 96 to the inch, in points: 3 * 72 / 96 = 2.25 and 72 / 96 =
  // 0.75. Both are exact in binary, which the == on line widths relies on.
  const double thick = 3 * 72.0 / 96, thin = 72.0 / 96;
  const std::vector<std::pair<QColor, double>> want = {{QColor(192, 192, 192), thick},
                                                       {QColor(192, 192, 192), thick},
                                                       {Qt::white, thin},
                                                       {Qt::white, thick}};
  EXPECT_EQ(boxes, want);
  int thickRules = 0;
  for (const report::TDrawLine& l : page.Lines) thickRules += l.Width == thick;
  EXPECT_EQ(thickRules,
            2);  // rows 1 and 4; none above chain info, a thin one above the related row
}

TEST(LegacyReport, MissingIsRelatedStopsThePrint) {
  TfrmLegacyReport report;
  // Loading stays outside EXPECT_THROW, so it has to succeed and the exception must come from
  // Render.
  report.DataSet.LoadFromText(Rowset({"Index.DocType"}, {{"WD"}}));
  // The rowset helper always adds nothing else: ISRELATED is missing.
  EXPECT_THROW(report.Render(), Exception);
}

// The Doc Type column takes the width of the longest type it is given, up to a third of the
// page's width; the other columns stay on the page, right of it.
TEST(LegacyReport, DocTypeColumnFitsTheLongestType) {
  const std::string hostile(300, 'W');
  struct Case {
    std::vector<std::string> types;
    std::string shown;
    double width;  // 0: the longest type's
  };
  // The second case shows "WD" while a longer type sets the width; the next two fall to the least
  // width of 72, the fourth with a type that was not given; the last is held to the cap of 240.
  const Case cases[] = {
      {{"WD", "WARRANTY DEED", "MTG"}, "WARRANTY DEED", 0},
      {{"AFFIDAVIT OF HEIRSHIP AND SURVIVORSHIP", "WD"}, "WD", 0},
      {{"WD"}, "WD", 72},
      {{}, "MORTGAGE", 72},
      {{hostile, "WD"}, hostile, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown.substr(0, 20));
    TfrmLegacyReport report;
    report.FitDocTypes(c.types);
    report.DataSet.LoadFromText(Rowset({"Index.DocType", "Index.FiledDate", "Field9", "ISRELATED"},
                                       {{c.shown, "01/02/2023", "17", ""}}));
    const report::TReportDocument doc = report.Render();
    ASSERT_FALSE(doc.Pages.empty());
    const report::TPage& page = doc.Pages[0];
    // Finds the first text equal to the one asked for; a null rectangle means it was not drawn,
    // which the asserts below catch. The three values looked up differ from each other in every
    // case.
    const auto drawn = [&page](const std::string& text) -> QRectF {
      for (const report::TDrawText& t : page.Texts)
        if (t.Text == text) return t.Rect;
      return {};
    };
    const QRectF type = drawn(c.shown), date = drawn("01/02/2023"), plat = drawn("17");
    ASSERT_FALSE(type.isNull());
    ASSERT_FALSE(date.isNull());
    ASSERT_FALSE(plat.isNull());
    double width = c.width;
    // Measured in the column's own font, so the expected width follows the font and not a fixed
    // number.
    if (width == 0)
      for (const std::string& t : c.types)
        width = std::max(width, report::TextWidth(report.Label("QRDBText1").Font, t));
    EXPECT_GE(type.width(), width);
    // Up to 3 over the wanted width is allowed, and 72 whatever the type: a wanted 240 may give
    // 243, a wanted 50 may give 72.
    EXPECT_LE(type.width(), std::max(width + 3, 72.0));
    EXPECT_GE(date.left(), type.right());
    EXPECT_LE(plat.right(), report.PageSize.width() - report.MarginRight + 0.01);
  }
}

TEST(BaseReport, GroupsPrintWhenTickedAndFilled) {
  const std::vector<std::string> fields = {"Index.DocType", "Index.DocNo",  "Land.Lots",
                                           "Grantor.Full",  "Index.CaseNo", "Address.City",
                                           "ISRELATED"};
  const std::vector<std::vector<std::string>> rows = {
      {"WD", "1", "5", "SMITH", "C-1", "AUSTIN", ""}, {"chain info", "2", "", "DOE", "", "", ""}};
  struct Case {
    bool legal, party, recording, user, address;
    std::string first, second;
  };
  // Ticking a group is not enough: the chain info row has a grantor but no lots, case number or
  // city, so it gets BandParty1 and nothing else. The ticked user fields add no band to either
  // row.
  const Case cases[] = {
      {false, false, false, false, false, "BandDetail", "BandDetail"},
      {true, false, false, false, false, "BandDetail BandLand1", "BandDetail"},
      {true, true, true, true, true, "BandDetail BandLand1 BandParty1 BandRecording BandAddress",
       "BandDetail BandParty1"},
  };
  for (const Case& c : cases) {
    TfrmBaseReport report;
    report.ShowLegal = c.legal;
    report.ShowParty = c.party;
    report.ShowRecording = c.recording;
    report.ShowUserFields = c.user;
    report.ShowAddress = c.address;
    report.DataSet.LoadFromText(Rowset(fields, rows));
    const report::TReportDocument doc = report.Render();
    const auto printed = Rows(doc);
    ASSERT_EQ(printed.size(), 2u);
    auto names = [](const std::vector<const TRenderedBand*>& bands) {
      std::string s;
      for (const TRenderedBand* b : bands) s += (s.empty() ? "" : " ") + b->Name;
      return s;
    };
    EXPECT_EQ(names(printed[0]), c.first);
    EXPECT_EQ(names(printed[1]), c.second);
    if (c.party) {
      EXPECT_EQ(printed[1][1]->Texts, (std::vector<std::string>{"DOE"}));  // no "GR:" on chain info
    }
  }
  // Shading is the default: a report left as made fills the first box gray, and DoNotShade turns
  // it white.
  TfrmBaseReport plain;
  plain.DoNotShade = true;
  plain.DataSet.LoadFromText(Rowset(fields, rows));
  EXPECT_EQ(plain.Render().Pages[0].Boxes[0].Fill, QColor(Qt::white));
  TfrmBaseReport shaded;
  shaded.DataSet.LoadFromText(Rowset(fields, rows));
  EXPECT_EQ(shaded.Render().Pages[0].Boxes[0].Fill, QColor(221, 221, 221));
}

TEST(BaseReportOptions, AllAndClearLeaveShading) {
  TfrmBaseReportOptions options;
  options.cbDoNotShade->setChecked(true);
  // Clear comes first so that btnAll starts from empty boxes and its ticks can be seen; the
  // shading box is ticked throughout and neither button may untick it.
  options.findChild<QPushButton*>("btnClear")->click();
  for (QCheckBox* c : {options.cbLegal, options.cbParty, options.cbRecording, options.cbUserFields,
                       options.cbAddress})
    EXPECT_FALSE(c->isChecked());
  EXPECT_TRUE(options.cbDoNotShade->isChecked());
  options.findChild<QPushButton*>("btnAll")->click();
  for (QCheckBox* c : {options.cbLegal, options.cbParty, options.cbRecording, options.cbUserFields,
                       options.cbAddress})
    EXPECT_TRUE(c->isChecked());
  EXPECT_TRUE(options.cbDoNotShade->isChecked());
}

}  // namespace
}  // namespace corvinel
