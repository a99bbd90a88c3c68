// Results printing: the whole road from the "Print/Export" dialog to the PDF of the print spool
// (Classic grid, Legacy, Base), read back with pdftotext.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sstream>

#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/report/Preview.h"
#include "platform/system/System.h"
#include "platform/ui/ToolBar.h"
#include "searchmanager/reports/PrintWindow.h"
#include "searchmanager/results/tests/ResultsPrintFixture.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel {
namespace {

using testing::TPrintSpool;

// Everything a print run needs, without a person or a real printer: a temporary folder as the
// system root, a responder that answers the modal dialogs, and a spool that catches the jobs. The
// responder is declared before the scope that refers to it, so it outlives that scope.
struct TPrintRoad : testing::TResultsPrintFixture {
  testing::TTempFolder root;
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped{user};
  std::unique_ptr<TPrintSpool> spool;

  explicit TPrintRoad(int records) {
    // The root is set before the report folder is derived from it and before the spool is created.
    sys::SetRoot(root.Path());
    ReportFolder = (root.Path() / "TempSL").string() + "/";
    // Held by pointer so that it can start after the root is set and be ended by the destructor
    // before the root is cleared.
    spool = std::make_unique<TPrintSpool>();
    Column("Index.DocType", "Doc Type");
    Column("Index.FiledDate", "Filed Date");
    Column("Index.DocNo", "Doc No");
    Column("Grantor.Full", "Grantor");
    Column("Index.Consideration", "Amount");
    // A search by book, so the Legacy report leaves out the lines that belong to a name search.
    set.Criteria()->SearchType() = "BOOK";
    auto* book = new TIndex(&set.Criteria()->Indexes());
    book->BookNo() = "812";
    set.Criteria()->Indexes().Add(book);
    set.DateRun() = "01/16/2024 14:30:00";
    set.MDYEffectiveDateTo() = "01/10/2024";
    for (int i = 1; i <= records; ++i) {
      TIndex& r = Record(i % 2 ? "DEED" : "MORTGAGE", "D" + std::to_string(1000 + i));
      // The day runs from 10 to 24 and so always has two digits. Record 14 gets 01/24, record 15
      // drops back to 01/10, and the dates repeat after every 15 records.
      r.FiledDate() = "01/" + std::to_string(10 + i % 15) + "/2023";
      r.Consideration() = std::to_string(i * 100);
      Party(r.Grantors(), "GRANTOR " + std::to_string(i));
      // The first three records are ticked, D1001 to D1003, and a print of the selection holds
      // just these.
      r.Selected = i <= 3;
    }
    // The blank at the end must not widen the printed title, which is expected with a single blank
    // between TRAVIS and SEARCH.
    frame.County = "Travis ";
    frame.UserName = "Jane Examiner";
    Load();
  }
  ~TPrintRoad() {
    // The spool goes first, while the root it was created under is still set.
    spool.reset();
    sys::SetRoot({});
  }
  // Answers the dialog: report kind, rows, spacing.
  void Choose(int kind, bool selected = false, int spacing = 0) {
    // This only registers the answer; the dialog opens later, inside PrintResults, and would wait
    // for a person if no answer were there. The arguments are captured by copy because the handler
    // runs after this method has returned.
    user.AnswerModal("frmPrint", [=](QDialog& d) {
      // Kind 0 is the Classic grid, 1 the Legacy report and 2 the Base report. The button is
      // clicked, not just checked, so the handlers of a real click run too.
      d.findChild<QRadioButton*>("grpReport" + QString::number(kind))->click();
      d.findChild<QRadioButton*>(selected ? "grpSelection1" : "grpSelection0")->setChecked(true);
      d.findChild<QRadioButton*>("grpSpacing" + QString::number(spacing))->setChecked(true);
      d.findChild<QPushButton*>("btnOK")->click();
      return d.result();
    });
  }
  // Answers the preview by printing it; Pages gets its page count.
  void PrintFromPreview(int* pages = nullptr) {
    // The pointer is captured by copy, but the page count is written only when the preview opens.
    // The caller's variable must therefore live until PrintResults returns.
    user.AnswerModal(report::kPreviewName, [=](QDialog& d) {
      auto& preview = static_cast<report::TfrmReportPreview&>(d);
      if (pages) *pages = static_cast<int>(preview.Document().Pages.size());
      // With the variable set, pictures of the preview are also saved at two window sizes. Without
      // it the run leaves no such files.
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
    // The preview's print button opens the print dialog while the preview is still being answered,
    // so this second answer must also be in place before PrintResults is called.
    user.Answer(print::kPrintDialogName, ui::mrOK);
  }
  std::vector<std::string> PrintedPages() {
    // Reads the latest job only, so a test that prints several times has to collect the pages
    // after each print.
    const std::filesystem::path pdf = TPrintSpool::PdfOf(spool->LastJob());
    if (const char* keep = std::getenv("CORVINEL_SHOTS"))
      std::filesystem::copy_file(pdf, std::filesystem::path(keep) / "last_print.pdf",
                                 std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> pages;
    std::stringstream text(TPrintSpool::PdfText(pdf));
    std::string page;
    // pdftotext ends each page with a form feed, so splitting there gives one string a page. A
    // page without any text at all would be dropped and not counted.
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
  // Searches from the end so that an earlier "Page:" in the text does not win. The 5 skips the
  // label itself, and atoi then passes over blanks and stops at the first character that is not a
  // digit.
  const size_t at = text.rfind("Page:");
  if (at == std::string::npos) return 0;
  return std::atoi(text.c_str() + at + 5);
}

TEST(ResultsPrint, LegacyReportOfOneSearch) {
  // Enough records to fill at least three pages, so a first, a middle and a last page can be told
  // apart.
  TPrintRoad road(60);
  road.Choose(1);
  int pages = 0;
  road.PrintFromPreview(&pages);
  road.frame.PrintResults("3003", "01/10/2024");
  const std::vector<std::string> printed = road.PrintedPages();
  // The PDF must have as many pages as the preview showed. It is an assertion because the lines
  // below index into the pages.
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
  // Day 10 + 14 % 15 is the 24th and day 10 + 15 % 15 is the 10th, so record 14 must come first
  // although its number is lower. The pages are joined beforehand because the two may be on
  // different pages.
  EXPECT_LT(all.find("D1014"), all.find("D1015"));
  EXPECT_TRUE(Has(all, "GRANTOR 60"));
  // Record 60 has the amount 60 * 100 = 6000, stored without marks and printed as currency.
  EXPECT_TRUE(Has(all, "$6,000.00;"));
  // Once the preview has closed, the frame holds on to no report.
  EXPECT_TRUE(road.frame.Reports.empty());
}

TEST(ResultsPrint, BaseReportFollowsTheOptions) {
  struct Case {
    const char* button;
    bool party;
  };
  // One button clears all the options and the other sets them all. The grantor's name must appear
  // only in the second case, while the document number is printed in both.
  for (const Case c : {Case{"btnClear", false}, Case{"btnAll", true}}) {
    TPrintRoad road(2);
    road.Choose(2);
    // This dialog comes between the print dialog and the preview. Capturing by reference works
    // because PrintResults runs before the loop pass ends.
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
  // No answer is registered for the preview, since cancelling stops the run before the preview
  // opens.
  EXPECT_TRUE(road.spool->Jobs().empty());
}

TEST(ResultsPrint, ClassicGridWithTickedRowsAndSpacing) {
  TPrintRoad road(90);
  road.Choose(0, true);
  road.frame.PrintResults("3003", "");
  std::vector<std::string> printed = road.PrintedPages();
  // Three ticked rows out of 90 fit on one page, and the total counts the printed rows rather than
  // the grid's.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(Has(printed[0], "SEARCH MANAGER TRAVIS SEARCH RESULTS"));
  EXPECT_TRUE(Has(printed[0], "Total Indexes Listed: 3"));
  EXPECT_TRUE(Has(printed[0], "Order No.: 3003"));
  EXPECT_TRUE(Has(printed[0], "Page: 1"));
  EXPECT_TRUE(Has(printed[0], "Search Results for: "));
  EXPECT_TRUE(Has(printed[0], "D1003"));
  EXPECT_FALSE(Has(printed[0], "D1004"));
  // The 90 records and the heading. Leaving rows out of the print must not remove them from the
  // grid on screen.
  EXPECT_EQ(road.grid.RowCount(), 91);  // the grid keeps every row

  // All rows: several pages, the total on page 1 only; double spacing takes more pages.
  road.Choose(0, false, 0);
  road.frame.PrintResults("3003", "");
  printed = road.PrintedPages();
  // Kept apart because the double-spaced print that follows must take strictly more pages than
  // this one.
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
  // The -bbox option writes HTML in which each word is an element with its edges in points. A
  // multimap is needed because the same word, such as a document type, can stand on many rows.
  const std::string html =
      TPrintSpool::Run("pdftotext -f 1 -l 1 -bbox " + TPrintSpool::Quote(pdf) + " - 2>/dev/null");
  std::multimap<std::string, std::pair<double, double>> words;
  const auto attribute = [](const std::string& tag, const std::string& name) {
    // The blank before the name keeps the search from matching the tail of a longer attribute. The
    // value starts after the blank, the name, the equals sign and the quote, so for xMin that is 4
    // + 3 = 7 characters on. An attribute that is not found reads as 0.
    const size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? 0.0 : std::atof(tag.c_str() + at + name.size() + 3);
  };
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const size_t open = html.find('>', at), close = html.find("</word>", at);
    // Stops at output that breaks off in the middle of a word, since the substr calls below need
    // both ends.
    if (open == std::string::npos || close == std::string::npos) break;
    const std::string tag = html.substr(at, open - at);
    words.emplace(html.substr(open + 1, close - open - 1),
                  std::make_pair(attribute(tag, "xMin"), attribute(tag, "xMax")));
  }
  return words;
}

// Numbers print right-aligned as the grid shows them, text left-aligned.
TEST(ResultsPrint, ClassicGridKeepsColumnAlignment) {
  // Twelve records give amounts from 100 to 1200, so the page has both three-digit and four-digit
  // numbers to compare.
  TPrintRoad road(12);
  road.Choose(0);
  road.frame.PrintResults("3003", "");
  const auto words = WordEdges(TPrintSpool::PdfOf(road.spool->LastJob()));
  const auto edges = [&](const std::string& text) {
    // A word that occurs twice would leave it unclear which box is measured. A missing word gives
    // zeros, so the test reports it and goes on without reading past the end of the map.
    EXPECT_EQ(words.count(text), 1u) << text;
    auto at = words.find(text);
    return at == words.end() ? std::make_pair(0.0, 0.0) : at->second;
  };
  // Amounts 900 and 1000 end together and start apart.
  const auto nine = edges("900"), ten = edges("1000");
  // Equal right edges show right alignment. The differing left edges prove that the two numbers
  // are not simply the same width.
  EXPECT_NEAR(nine.second, ten.second, 0.5);
  EXPECT_GT(nine.first - ten.first, 2.0);
  // Document types, text, start together and end apart.
  ASSERT_TRUE(words.count("DEED") && words.count("MORTGAGE"));
  const auto deed = words.find("DEED")->second, mortgage = words.find("MORTGAGE")->second;
  EXPECT_NEAR(deed.first, mortgage.first, 0.5);
  EXPECT_GT(mortgage.second - deed.second, 2.0);
}

// The text of a printed page between two words of one line, trimmed.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  if (start == std::string::npos) return "(no " + from + ")";
  // The end word is searched for only after the start word. If it is missing, end is npos and
  // substr runs to the end of the text.
  const size_t end = text.find(to, start);
  std::string part = text.substr(start + from.size(), end - start - from.size());
  // A part made up only of blanks is erased whole here, and the next line then works on an empty
  // string without harm.
  part.erase(0, part.find_first_not_of(' '));
  part.erase(part.find_last_not_of(' ') + 1);
  return part;
}

// The layout sorts on a column the grid hides: no sort, so no arrow and no column in the print
// header, after a load, after Default Sort and after a refill that follows a heading sort.
TEST(ResultsPrint, SortOnAHiddenColumnClaimsNoOrder) {
  TPrintRoad road(4);
  // Added after the constructor has already loaded, so neither this column nor the sort entry
  // takes effect until the Load below.
  road.Column("Index.BookNo", "Book", "FALSE");
  TSortItem* item = road.layout.SortItems().NewItem();
  item->Name() = "Index.BookNo";
  item->Direction() = "DESC";
  road.Load();
  road.frame.resize(900, 400);
  // The frame has to be on screen before heading positions can be measured and mouse events sent
  // to it.
  road.frame.show();
  QApplication::processEvents();
  ui::TUiGrid& view = road.frame.grdResults();
  QHeaderView& header = *view.horizontalHeader();
  const auto docNos = [&road] {
    std::vector<std::string> shown;
    for (int r = 1; r < road.grid.RowCount(); ++r)
      shown.push_back(road.grid.Cell(road.Col("Doc No"), r));
    return shown;
  };
  const std::vector<std::string> filled{"D1001", "D1002", "D1003", "D1004"};
  // Runs a complete Classic print each time and reads the order from the page header, so the check
  // covers what is printed and not just the frame's state.
  const auto sortedBy = [&road] {
    road.Choose(0);
    road.frame.PrintResults("3003", "");
    const std::vector<std::string> printed = road.PrintedPages();
    return printed.empty() ? "(nothing printed)" : Between(printed[0], "Sorted By:", "Date:");
  };
  // The same four facts are checked after each way back to no sort: rows in filled order, no sort
  // column, no arrow, and a printed header that names a direction but no column.
  const auto unsorted = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(docNos(), filled);
    EXPECT_EQ(road.grid.SortColumn(), -1);
    EXPECT_FALSE(header.isSortIndicatorShown());
    EXPECT_EQ(sortedBy(), "Descending By");
  };
  unsorted("loaded");

  const int docNo = road.Col("Doc No");
  // The middle of the heading, well away from the section edges where a drag would resize the
  // column.
  const QPoint heading(header.sectionViewportPosition(docNo) + header.sectionSize(docNo) / 2,
                       header.height() / 2);
  // The first double-click sorts the column ascending and the second turns it to descending, which
  // puts D1004 on top.
  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, heading);
  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, heading);
  ASSERT_EQ(docNos(), (std::vector<std::string>{"D1004", "D1003", "D1002", "D1001"}));
  EXPECT_TRUE(header.isSortIndicatorShown());
  EXPECT_EQ(header.sortIndicatorSection(), docNo);
  EXPECT_EQ(sortedBy(), "Descending By Doc No");
  // A refill drops the heading sort and goes back to the layout's order, which here means no order
  // at all.
  road.frame.FillRows();
  unsorted("refilled");

  QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, heading);
  ASSERT_EQ(sortedBy(), "Ascending By Doc No");
  const QPoint cell = view.visualRect(road.grid.index(1, docNo)).center();
  QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, cell);
  ui::TUiPopupMenu& menu = road.frame.mnuResults();
  // The menu opens without blocking, so the test can go on and click an item with the mouse as a
  // user would.
  ASSERT_TRUE(menu.isVisible());
  QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier,
                    menu.actionGeometry(menu.Item("mnuDefaultSort")).center());
  unsorted("default sort");
}

// The grid print goes out under its own title, whatever the last print was called.
TEST(ResultsPrint, ClassicGridPrintsUnderItsOwnTitle) {
  TPrintRoad road(3);
  // The printer object is shared between prints and keeps its title, so this stands for one left
  // behind by another report.
  print::Printer().SetTitle("SEARCH ANALYSIS NOTES");
  road.Choose(0);
  road.frame.PrintResults("3003", "");
  ASSERT_EQ(road.spool->Jobs().size(), 1u);
  EXPECT_EQ(road.spool->LastJob().Title, "SEARCH MANAGER TRAVIS SEARCH RESULTS");
}

// The Doc Type column of the Legacy report holds the longest instrument type whole.
TEST(ResultsPrint, LegacyReportShowsLongInstrumentTypesWhole) {
  TPrintRoad road(3);
  road.set.Indexes().Items(0)->DocType() = "WARRANTY DEED";
  road.set.Indexes().Items(1)->DocType() = "AFFIDAVIT OF HEIRSHIP";
  // The constructor loaded the old types, so the changed ones need another load before they can be
  // printed.
  road.Load();
  road.Choose(1);
  road.PrintFromPreview();
  road.frame.PrintResults("3003", "01/10/2024");
  // Cut by its column, a type runs into the filed date beside it.
  const auto words = WordEdges(TPrintSpool::PdfOf(road.spool->LastJob()));
  // Starts above any page position so that the first date replaces it. The dates are those of
  // records 1 to 3, and the leftmost edge among them is the limit that no type may reach.
  double dates = 1e9;
  for (const char* date : {"01/11/2023", "01/12/2023", "01/13/2023"}) {
    const auto found = words.find(date);
    // When a type runs into the date, pdftotext reads the two as one word, and the date can no
    // longer be found alone.
    ASSERT_NE(found, words.end()) << date << " runs into the type before it";
    dates = std::min(dates, found->second.first);
  }
  for (const char* last : {"DEED", "HEIRSHIP"}) {
    const auto [from, to] = words.equal_range(last);
    ASSERT_NE(from, to) << last;
    // Every occurrence is checked, because DEED ends WARRANTY DEED and is also the whole type of
    // the third record.
    for (auto at = from; at != to; ++at) EXPECT_LT(at->second.second, dates) << last;
  }
}

TEST(ResultsPrint, ClassicToFileExports) {
  TPrintRoad road(2);
  const std::string file = (road.root.Path() / "out.csv").string();
  road.user.AnswerModal("frmPrint", [&](QDialog& d) {
    // The file option is clicked before the name is typed, in the order a user would do it.
    static_cast<TfrmPrint&>(d).findChild<QRadioButton*>("optFile")->click();
    d.findChild<QLineEdit*>("edtFile")->setText(QString::fromStdString(file));
    d.findChild<QPushButton*>("btnOK")->click();
    return d.result();
  });
  road.frame.PrintResults("", "");
  EXPECT_TRUE(Has(testing::ReadAll(file), "D1001"));
  // Exporting to a file takes the place of printing, so nothing may reach the spool.
  EXPECT_TRUE(road.spool->Jobs().empty());
}

}  // namespace
}  // namespace corvinel
