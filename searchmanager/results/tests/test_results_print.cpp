// Results printing: the whole road from the "Print/Export" dialog to the PDF of the print spool
// (Classic grid, Legacy, Base), read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <sstream>

#include "platform/print/PrintDialogs.h"
#include "platform/report/Preview.h"
#include "platform/system/System.h"
#include "searchmanager/reports/PrintWindow.h"
#include "searchmanager/results/tests/ResultsPrintFixture.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TPrintSpool;

struct TPrintRoad : testing::TResultsPrintFixture {
  testing::TTempFolder root;
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  std::unique_ptr<TPrintSpool> spool;

  explicit TPrintRoad(int records) {
    sys::SetRoot(root.Path());
    ReportFolder = (root.Path() / "TempSL").string() + "/";
    spool = std::make_unique<TPrintSpool>();
    Column("Index.DocType", "Doc Type");
    Column("Index.FiledDate", "Filed Date");
    Column("Index.DocNo", "Doc No");
    Column("Grantor.Full", "Grantor");
    Column("Index.Consideration", "Amount");
    set.Criteria()->SearchType() = "BOOK";
    auto* book = new TIndex(&set.Criteria()->Indexes());
    book->BookNo() = "812";
    set.Criteria()->Indexes().Add(book);
    set.DateRun() = "01/16/2024 14:30:00";
    set.MDYEffectiveDateTo() = "01/10/2024";
    for (int i = 1; i <= records; ++i) {
      TIndex& r = Record(i % 2 ? "DEED" : "MORTGAGE", "D" + std::to_string(1000 + i));
      r.FiledDate() = "01/" + std::to_string(10 + i % 15) + "/2023";
      r.Consideration() = std::to_string(i * 100);
      Party(r.Grantors(), "GRANTOR " + std::to_string(i));
      r.Selected = i <= 3;
    }
    frame.County = "Travis ";
    frame.UserName = "Jane Examiner";
    Load();
  }
  ~TPrintRoad() {
    spool.reset();
    sys::SetRoot({});
  }
  // Answers the dialog: report kind, rows, spacing.
  void Choose(int kind, bool selected = false, int spacing = 0) {
    user.AnswerModal("frmPrint", [=](QDialog& d) {
      d.findChild<QRadioButton*>("grpReport" + QString::number(kind))->click();
      d.findChild<QRadioButton*>(selected ? "grpSelection1" : "grpSelection0")->setChecked(true);
      d.findChild<QRadioButton*>("grpSpacing" + QString::number(spacing))->setChecked(true);
      d.findChild<QPushButton*>("btnOK")->click();
      return d.result();
    });
  }
  // Answers the preview by printing it; Pages gets its page count.
  void PrintFromPreview(int* pages = nullptr) {
    user.AnswerModal(report::kPreviewName, [=](QDialog& d) {
      auto& preview = static_cast<report::TfrmReportPreview&>(d);
      if (pages) *pages = static_cast<int>(preview.Document().Pages.size());
      if (const char* keep = std::getenv("CORVINEL_SHOTS"))
        for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
          preview.resize(size);
          preview.show();
          QApplication::processEvents();
          preview.grab().save(QString(keep) + "/results_preview" + QString::number(size.width()) +
                              ".png");
        }
      d.findChild<QPushButton*>("btnPrint")->click();
      return int(ui::mrOK);
    });
    user.Answer(print::kPrintDialogName, ui::mrOK);
  }
  std::vector<std::string> PrintedPages() {
    const std::filesystem::path pdf = TPrintSpool::PdfOf(spool->LastJob());
    if (const char* keep = std::getenv("CORVINEL_SHOTS"))
      std::filesystem::copy_file(pdf, std::filesystem::path(keep) / "last_print.pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> pages;
    std::stringstream text(TPrintSpool::PdfText(pdf));
    std::string page;
    while (std::getline(text, page, '\f'))
      if (!page.empty()) pages.push_back(page);
    return pages;
  }
};

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// The number printed after the last "Page:" of a page's text (0 when none).
int PageNumberAfter(const std::string& text) {
  const size_t at = text.rfind("Page:");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 5);
}

TEST(ResultsPrint, LegacyReportOfOneSearch) {
  TPrintRoad road(60);
  road.Choose(1);
  int pages = 0;
  road.PrintFromPreview(&pages);
  road.frame.PrintResults("3003", "01/10/2024");
  const std::vector<std::string> printed = road.PrintedPages();
  ASSERT_EQ(static_cast<int>(printed.size()), pages);
  ASSERT_GE(pages, 3);
  const std::string& first = printed.front();
  for (const char* want :
       {"SearchManager Other Search Results", "Travis", "Order #:", "3003", "Jane Examiner",
        "Eff Date:", "01/10/2024", "Printed:", "ALL", "Doc Type", "Rec Date", "Document#",
        "GR:", "GRANTOR", "Amount:", "Searched by:", "Page:"})
    EXPECT_TRUE(Has(first, want)) << want;
  // A book search blanks the name-search lines.
  EXPECT_FALSE(Has(first, "Soundexed:"));
  EXPECT_FALSE(Has(first, "Name Type:"));
  // Later pages: the headings from the page header, not the title.
  EXPECT_TRUE(Has(printed[1], "Document#"));
  EXPECT_FALSE(Has(printed[1], "Search Criteria"));
  const std::string& last = printed.back();
  EXPECT_TRUE(Has(last, "60 Records Found"));
  EXPECT_TRUE(Has(last, "<< END OF SEARCH >>"));
  EXPECT_EQ(PageNumberAfter(last), pages);
  // Newest first (DATESORT descending): a record filed 01/24/2023 comes before one of 01/10/2023.
  std::string all;
  for (const std::string& p : printed) all += p;
  EXPECT_LT(all.find("D1014"), all.find("D1015"));
  EXPECT_TRUE(Has(all, "GRANTOR 60"));
  EXPECT_TRUE(Has(all, "$6,000.00;"));
  EXPECT_TRUE(road.frame.Reports.empty());
}

TEST(ResultsPrint, BaseReportFollowsTheOptions) {
  struct Case {
    const char* button;
    bool party;
  };
  for (const Case c : {Case{"btnClear", false}, Case{"btnAll", true}}) {
    TPrintRoad road(2);
    road.Choose(2);
    road.user.AnswerModal("frmBaseReportOptions", [&](QDialog& d) {
      d.findChild<QPushButton*>(c.button)->click();
      d.findChild<QPushButton*>("btnOK")->click();
      return d.result();
    });
    road.PrintFromPreview();
    road.frame.PrintResults("", "");
    const std::string text = road.PrintedPages().front();
    EXPECT_TRUE(Has(text, "Base Report Other Search Results"));
    EXPECT_TRUE(Has(text, "Instrument Type"));
    EXPECT_TRUE(Has(text, "D1002"));
    EXPECT_FALSE(Has(text, "Order #:"));  // no order number
    EXPECT_EQ(Has(text, "GRANTOR 1"), c.party) << c.button;
  }
  // Cancel in the options prints nothing.
  TPrintRoad road(2);
  road.Choose(2);
  road.user.Answer("frmBaseReportOptions", ui::mrCancel);
  road.frame.PrintResults("", "");
  EXPECT_TRUE(road.spool->Jobs().empty());
}

TEST(ResultsPrint, ClassicGridWithTickedRowsAndSpacing) {
  TPrintRoad road(90);
  road.Choose(0, true);
  road.frame.PrintResults("3003", "");
  std::vector<std::string> printed = road.PrintedPages();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Has(printed[0], "SEARCH MANAGER TRAVIS SEARCH RESULTS"));
  EXPECT_TRUE(Has(printed[0], "Total Indexes Listed: 3"));
  EXPECT_TRUE(Has(printed[0], "Order No.: 3003"));
  EXPECT_TRUE(Has(printed[0], "Page: 1"));
  EXPECT_TRUE(Has(printed[0], "Search Results for: "));
  EXPECT_TRUE(Has(printed[0], "D1003"));
  EXPECT_FALSE(Has(printed[0], "D1004"));
  EXPECT_EQ(road.grid.RowCount(), 91);  // the grid keeps every row

  // All rows: several pages, the total on page 1 only; double spacing takes more pages.
  road.Choose(0, false, 0);
  road.frame.PrintResults("3003", "");
  printed = road.PrintedPages();
  const size_t single = printed.size();
  ASSERT_GE(single, 2u);
  EXPECT_TRUE(Has(printed[0], "Total Indexes Listed: 90"));
  EXPECT_FALSE(Has(printed[1], "Total Indexes Listed"));
  EXPECT_TRUE(Has(printed[1], "Page: 2"));
  EXPECT_TRUE(Has(printed.back(), "D1090"));
  road.Choose(0, false, 2);
  road.frame.PrintResults("3003", "");
  EXPECT_GT(road.PrintedPages().size(), single);
}

// Where pdftotext puts each word of a PDF's first page: text to its boxes' left and right edges.
std::multimap<std::string, std::pair<double, double>> WordEdges(const std::filesystem::path& pdf) {
  const std::string html =
      TPrintSpool::Run("pdftotext -f 1 -l 1 -bbox " + TPrintSpool::Quote(pdf) + " - 2>/dev/null");
  std::multimap<std::string, std::pair<double, double>> words;
  const auto attribute = [](const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + name.size() + 3);
  };
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t open = html.find('>', at), close = html.find("</word>", at);
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string tag = html.substr(at, open - at);
    words.emplace(html.substr(open + 1, close - open - 1),
                  std::make_pair(attribute(tag, "xMin"), attribute(tag, "xMax")));
  }
  return words;
}

// Numbers print right-aligned as the grid shows them, text left-aligned.
TEST(ResultsPrint, ClassicGridKeepsColumnAlignment) {
  TPrintRoad road(12);
  road.Choose(0);
  road.frame.PrintResults("3003", "");
  const auto words = WordEdges(TPrintSpool::PdfOf(road.spool->LastJob()));
  const auto edges = [&](const std::string& text) {
    EXPECT_EQ(words.count(text), 1u) << text;
    auto at = words.find(text);
    return at == words.end() ? std::make_pair(0.0, 0.0) : at->second;
  };
  // Amounts 900 and 1000 end together and start apart.
  const auto nine = edges("900"), ten = edges("1000");
  EXPECT_NEAR(nine.second, ten.second, 0.5);
  EXPECT_GT(nine.first - ten.first, 2.0);
  // Document types, text, start together and end apart.
  ASSERT_TRUE(words.count("DEED") && words.count("MORTGAGE"));
  const auto deed = words.find("DEED")->second, mortgage = words.find("MORTGAGE")->second;
  EXPECT_NEAR(deed.first, mortgage.first, 0.5);
  EXPECT_GT(mortgage.second - deed.second, 2.0);
}

TEST(ResultsPrint, ClassicToFileExports) {
  TPrintRoad road(2);
  const std::string file = (road.root.Path() / "out.csv").string();
  road.user.AnswerModal("frmPrint", [&](QDialog& d) {
    static_cast<TfrmPrint&>(d).findChild<QRadioButton*>("optFile")->click();
    d.findChild<QLineEdit*>("edtFile")->setText(QString::fromStdString(file));
    d.findChild<QPushButton*>("btnOK")->click();
    return d.result();
  });
  road.frame.PrintResults("", "");
  EXPECT_TRUE(Has(testing::ReadAll(file), "D1001"));
  EXPECT_TRUE(road.spool->Jobs().empty());
}

}  // namespace
}  // namespace corvinel
