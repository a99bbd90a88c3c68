// The banded-report engine: the rowset data set, band order and page breaks, conditional bands,
// composite documents, output to PDF and to the print spool, the save filters and the preview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPdfWriter>
#include <QPushButton>

#include <sstream>

#include "platform/print/PrintDialogs.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/system/System.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel::report {
namespace {

// Gives the raw bytes of a saved file, so that the tests can compare line ends as well as text.
std::string ReadFile(const std::filesystem::path& path) {
  std::string bytes;
  rtl::ReadWholeFile(path.string(), bytes);
  return bytes;
}

// A rowset of Count rows: NAME "Name <i>", AMOUNT i, NOTE set on every third row.
std::string Rowset(int Count) {
  // The text has the shape the data set loads: a schema that declares the fields, then one element
  // per row with the field values as its attributes.
  std::string s =
      "<xml xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\" xmlns:rs=\"urn:schemas-microsoft-com:rowset\" "
      "xmlns:z=\"#RowsetSchema\"><s:Schema id=\"RowsetSchema\"><s:ElementType name=\"row\">";
  for (const char* f : {"NAME", "AMOUNT", "NOTE"})
    s += std::string("<s:AttributeType name=\"") + f + "\"/>";
  s += "</s:ElementType></s:Schema><rs:data>";
  // Rows count from 1, so AMOUNT equals the row's number. The ampersand goes in as an entity and
  // loads as a plain one: row 3 holds "note & 3". The other rows carry an empty NOTE attribute,
  // which the note child takes as no note.
  for (int i = 1; i <= Count; ++i)
    s += "<z:row NAME=\"Name " + std::to_string(i) + "\" AMOUNT=\"" + std::to_string(i) +
         "\" NOTE=\"" + (i % 3 == 0 ? "note &amp; " + std::to_string(i) : std::string()) + "\"/>";
  return s + "</rs:data></xml>";
}

// Page header (not on the first page), title with its heading child, detail with a note child
// that prints only with a note, summary, footer with the page number.
struct TSample {
  TReport report{"Sample"};
  // Links three handlers of one run: the run's start clears it, the title sets it and the page
  // header reads it.
  bool titlePrinted = false;

  // The handlers capture this, so a sample must stay at its address for as long as its report can
  // be rendered; a copied or moved sample would leave them pointing at the old one.
  explicit TSample(int Rows, const std::string& Title = "Sample Title") {
    report.DataSet.LoadFromText(Rowset(Rows));
    // Without this reset the second Render of the same sample would find the flag still set and
    // print the page header above the title on page 1.
    report.OnStartRun = [this](TReport&) { titlePrinted = false; };
    TFontSpec bold;
    bold.Bold = true;
    TReportBand& header = report.AddBand("PageHeader", TBandKind::PageHeader, 20);
    header.AddLabel("lblHeadName", "Heading Name", 0, 2, 100, bold);
    // Relies on the page header being asked before the title on page 1, when the flag is still
    // false. On later pages the title has been printed and the header shows.
    header.BeforePrint = [this](TReportBand&, bool& print) { print = titlePrinted; };
    TReportBand& title = report.AddBand("Title", TBandKind::Title, 40);
    title.AddLabel("lblTitle", Title, 0, 4, 0, bold).Align = TLabelAlign::Center;
    title.BeforePrint = [this](TReportBand&, bool&) { titlePrinted = true; };
    // The child follows its parent, so page 1 gets its column heading from here while later pages
    // get the same words from the page header.
    title.AddChild("TitleChild", 20).AddLabel("lblName", "Heading Name", 0, 2, 100, bold);
    TReportBand& detail = report.AddBand("Detail", TBandKind::Detail, 18);
    detail.AddDataLabel("txtName", "NAME", 0, 2, 200);
    detail.AddDataLabel("txtAmount", "AMOUNT", 300, 2, 80);
    TReportBand& note = detail.AddChild("NoteChild", 16);
    note.AddLabel("lblNote", "Note:", 20, 1, 40);
    note.AddDataLabel("txtNote", "NOTE", 60, 1, 300);
    // Reads the field from the record the data set stands on at that moment, so the note belongs
    // to the detail row just printed.
    note.BeforePrint = [this](TReportBand&, bool& print) {
      print = !report.DataSet.FieldByName("NOTE").empty();
    };
    TReportBand& summary = report.AddBand("Summary", TBandKind::Summary, 30);
    summary.AddLabel("lblEnd", "<< END OF SEARCH >>", 0, 8, 0).Align = TLabelAlign::Center;
    TReportBand& footer = report.AddBand("Footer", TBandKind::PageFooter, 20);
    footer.AddLabel("lblPageCaption", "Page:", 600, 2, 40);
    // The label's own text is empty; the engine fills in the page number when the page is made.
    footer.AddLabel("lblPageNo", "", 645, 2, 40).PageNumber = true;
  }
};

// Names come in the order the bands were printed on the page, repeated bands included.
std::vector<std::string> BandNames(const TPage& page) {
  std::vector<std::string> names;
  for (const TRenderedBand& b : page.Bands) names.push_back(b.Name);
  return names;
}

TEST(ReportDataSet, LoadsSortsAndNamesMissingFields) {
  TDataSet data;
  data.LoadFromText(
      "<xml><s:Schema xmlns:s=\"s\"><s:ElementType><s:AttributeType name=\"A\"/><s:AttributeType name=\"B\"/>"
      "</s:ElementType></s:Schema><rs:data xmlns:rs=\"r\" xmlns:z=\"z\"><z:row A=\"2\" B=\"x\"/>"
      "<z:row A=\"1\" B=\"y\"/><z:row A=\"2\" B=\"z\"/><z:row B=\"\xE9\"/></rs:data></xml>");
  ASSERT_EQ(data.RecordCount(), 4);
  // The row without A sorts first, as an empty value. The row with A=1 follows, and the two rows
  // with A=2 are ordered by B downwards, z before x.
  data.SetSort("A ASC, B DESC");
  std::vector<std::string> order;
  // The lower-case "a" checks that field names are found without regard to case. The byte E9 must
  // come back as it went in.
  for (data.First(); !data.Eof(); data.Next())
    order.push_back(data.FieldByName("a") + data.FieldByName("B"));
  EXPECT_EQ(order, (std::vector<std::string>{"\xE9", "1y", "2z", "2x"}));
  // A declared field that a row leaves out reads as empty, but a name the schema does not declare
  // throws, both here and in a sort.
  EXPECT_THROW(data.FieldByName("ISRELATED"), Exception);
  EXPECT_THROW(data.SetSort("MISSING DESC"), Exception);
  // A bare "<" is not allowed inside an XML attribute value, so malformed text must throw and not
  // load in part.
  EXPECT_THROW(data.LoadFromText("<xml><z:row A=\"<\"/></xml>"), Exception);
}

TEST(ReportEngine, BandsFollowThePagesAndConditions) {
  TSample sample(60);
  const TReportDocument doc = sample.report.Render();
  // An assertion, not an expectation, because the lines below index into the pages. Three pages
  // also give the page header more than one chance to repeat.
  ASSERT_GE(doc.Pages.size(), 3u);
  // First page: the title and its child give the headings; the page header is skipped.
  const std::vector<std::string> first = BandNames(doc.Pages[0]);
  EXPECT_EQ(std::vector<std::string>(first.begin(), first.begin() + 3),
            (std::vector<std::string>{"Title", "TitleChild", "Detail"}));
  for (size_t p = 1; p < doc.Pages.size(); ++p)
    EXPECT_EQ(BandNames(doc.Pages[p]).front(), "PageHeader") << p;
  int details = 0, notes = 0;
  for (size_t p = 0; p < doc.Pages.size(); ++p) {
    const TPage& page = doc.Pages[p];
    EXPECT_EQ(page.Bands.back().Name, "Footer");
    // The footer's texts come in the order its labels were added, the caption and then the number,
    // which counts from 1 while p counts from 0.
    EXPECT_EQ(page.Bands.back().Texts, (std::vector<std::string>{"Page:", std::to_string(p + 1)}));
    for (const TRenderedBand& b : page.Bands) {
      // The comparison adds 1 or 0, so both totals run over the whole document and show that no
      // row is lost or doubled at a page break.
      details += b.Name == "Detail";
      notes += b.Name == "NoteChild";
    }
    // Nothing runs into the footer or off the sheet.
    for (const TDrawText& t : page.Texts) EXPECT_LE(t.Rect.top(), page.Size.height() - 36) << p;
  }
  EXPECT_EQ(details, 60);
  // Every third of the 60 rows has a note: 3, 6 and so on up to 60, which makes 20.
  EXPECT_EQ(notes, 20);
  const std::vector<std::string> last = BandNames(doc.Pages.back());
  // The footer closes the last page too, so the summary is the last band but one.
  EXPECT_EQ(last[last.size() - 2], "Summary");

  // A second run starts over: the title again on page 1.
  EXPECT_EQ(BandNames(sample.report.Render().Pages[0]).front(), "Title");
}

// With no rows there is no detail or note band, and the page header stays away because the title
// has not been printed when it is asked.
TEST(ReportEngine, EmptyReportStillPrintsTitleAndSummary) {
  TSample sample(0);
  const TReportDocument doc = sample.report.Render();
  ASSERT_EQ(doc.Pages.size(), 1u);
  EXPECT_EQ(BandNames(doc.Pages[0]),
            (std::vector<std::string>{"Title", "TitleChild", "Summary", "Footer"}));
}

// A composite of two samples, in that order.
TCompositeReport Composite(TSample& First, TSample& Second) {
  TCompositeReport composite;
  // The handler keeps references to both samples, so they must outlive every Render of the
  // composite that is returned.
  composite.OnAddReports = [&First, &Second](std::vector<TReport*>& reports) {
    reports.push_back(&First.report);
    reports.push_back(&Second.report);
  };
  return composite;
}

TEST(ReportEngine, CompositeOnePdfAndOneJob) {
  TSample a(40, "First Report"), b(5, "Second Report");
  TCompositeReport composite = Composite(a, b);
  const TReportDocument doc = composite.Render();
  // The first report is rendered alone to learn its page count. The second starts on a page of its
  // own and its 5 rows fit there, hence one page more.
  const size_t pagesA = a.report.Render().Pages.size();
  ASSERT_EQ(doc.Pages.size(), pagesA + 1);

  testing::TTempFolder folder;
  const std::filesystem::path pdf = folder / "report.pdf";
  {
    // The inner block ends the writer's life before the file is read back, so the PDF is complete
    // by then.
    QPdfWriter writer(QString::fromStdString(pdf.string()));
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    doc.PrintTo(writer);
  }
  EXPECT_EQ(testing::TPrintSpool::PdfPageCount(pdf), static_cast<int>(doc.Pages.size()));
  const std::string text = testing::TPrintSpool::PdfText(pdf);
  // "Name 40" is the first report's last row and "note & 39" its last note, so their presence
  // shows that the rows were drawn to the end.
  for (const char* want : {"First Report", "Second Report", "Name 40", "Name 5", "note & 39",
                           "<< END OF SEARCH >>", "Page:"})
    EXPECT_NE(text.find(want), std::string::npos) << want;

  testing::TTempRoot root;  // the print spool's root
  testing::TPrintSpool spool;
  // The same document goes to the printer without a new Render, so the job must have as many
  // sheets as the PDF has pages.
  doc.Print(print::Printer());
  const print::TJobRecord job = spool.LastJob();
  EXPECT_EQ(job.Sheets, static_cast<int>(doc.Pages.size()));
  EXPECT_EQ(job.Orientation, print::TOrientation::Landscape);
  const std::string printed = testing::TPrintSpool::PdfText(testing::TPrintSpool::PdfOf(job));
  EXPECT_NE(printed.find("Second Report"), std::string::npos);
  // The page's text lands inside the sheet, not cut at the printable area's edge.
  const testing::TGrayPage page =
      testing::TPrintSpool::RenderPage(testing::TPrintSpool::PdfOf(job), 1, 50);
  const QRect ink = page.InkBounds();
  // A blank page has no ink to measure, so the two bounds below would say nothing about margins.
  // Each bound is 50 * 0.4 = 20.
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GT(ink.left(), 50 * 0.4);
  EXPECT_GT(ink.top(), 50 * 0.4);
}

// One document, one count: the second report's pages go on from the first's, in the footer of
// the printed sheets, while each report still opens with its title and not its page header.
TEST(ReportEngine, CompositeNumbersItsPagesThrough) {
  TSample a(60, "First Report"), b(45, "Second Report");
  TCompositeReport composite = Composite(a, b);
  testing::TTempRoot root;
  testing::TPrintSpool spool;
  // The second run shows that the count starts again at 1 with each Render of the composite and
  // does not go on from the run before.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const TReportDocument doc = composite.Render();
    ASSERT_GE(doc.Pages.size(), 4u);
    doc.Print(print::Printer());
    const std::string text =
        testing::TPrintSpool::PdfText(testing::TPrintSpool::PdfOf(spool.LastJob()));
    std::vector<std::string> sheets;
    std::stringstream pages(text);
    // The extracted text parts the sheets with form feeds; empty pieces are dropped so that the
    // remaining ones match the pages one to one.
    for (std::string sheet; std::getline(pages, sheet, '\f');)
      if (!sheet.empty()) sheets.push_back(sheet);
    ASSERT_EQ(sheets.size(), doc.Pages.size());
    int secondStarts = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
      // Searches from the end because the footer is the last band of a sheet. The number starts 5
      // characters on, after "Page:", and atoi skips the white space before it.
      const size_t at = sheets[i].rfind("Page:");
      ASSERT_NE(at, std::string::npos) << "sheet " << i + 1;
      EXPECT_EQ(std::atoi(sheets[i].c_str() + at + 5), static_cast<int>(i + 1)) << sheets[i];
      // The second report's name stands in its title alone, so a sheet that holds it is where that
      // report begins.
      if (sheets[i].find("Second Report") != std::string::npos) {
        secondStarts = static_cast<int>(i + 1);
        EXPECT_EQ(BandNames(doc.Pages[i]).front(), "Title");
      }
    }
    // More than 2 means the first report filled at least two sheets, so the numbering really
    // crosses from one report to the other. It also fails if the title was not found, as 0 is
    // left.
    EXPECT_GT(secondStarts, 2);
  }
}

TEST(ReportEngine, SaveFiltersWriteEveryPrintedBand) {
  TSample sample(4);
  const TReportDocument doc = sample.report.Render();
  testing::TTempFolder folder;
  ASSERT_TRUE(doc.SaveToFile((folder / "r.csv").string()));
  ASSERT_TRUE(doc.SaveToFile((folder / "r.txt").string()));
  ASSERT_TRUE(doc.SaveToFile((folder / "r.html").string()));
  // The extension picks the filter. There is none for pdf, and that is reported as false, not as
  // an exception.
  EXPECT_FALSE(doc.SaveToFile((folder / "r.pdf").string()));
  // Each printed band is one line, its texts parted by commas. The heading stands there once, from
  // the title's child, and the note line follows row 3 alone.
  EXPECT_EQ(ReadFile(folder / "r.csv"),
            "Sample Title\r\nHeading Name\r\nName 1,1\r\nName 2,2\r\nName 3,3\r\nNote:,note & 3\r\n"
            "Name 4,4\r\n<< END OF SEARCH >>\r\nPage:,1\r\n");
  const std::string txt = ReadFile(folder / "r.txt");
  // AMOUNT starts at column 50 of the text line. "Name 3" takes 6 characters, so 44 blanks must
  // follow it.
  EXPECT_NE(txt.find("\r\nName 3" + std::string(50 - 6, ' ') + "3\r\n"), std::string::npos) << txt;
  const std::string html = ReadFile(folder / "r.html");
  EXPECT_NE(html.find("<tr><td>&lt;&lt; END OF SEARCH &gt;&gt;</td></tr>"), std::string::npos);
  EXPECT_NE(html.find("<td>note &amp; 3</td>"), std::string::npos);
}

TEST(ReportPreview, PagesPrintAndSave) {
  testing::TScriptedGuiResponder user;
  ui::TScopedUi scoped(user);
  testing::TTempRoot root;  // the print spool's root
  testing::TPrintSpool spool;
  testing::TTempFolder folder;
  TSample sample(60);
  const TReportDocument doc = sample.report.Render();
  const std::string saved = (folder / "preview").string();
  // The answers are set up before Preview is called, as it does not return until the dialog
  // closes. This handler runs while the preview is open.
  user.AnswerModal(kPreviewName, [&](QDialog& dialog) {
    auto& preview = static_cast<TfrmReportPreview&>(dialog);
    for (const QSize size : {QSize(1280, 800), QSize(1024, 768)}) {
      preview.resize(size);
      preview.show();
      // Lets the resize and the layout take effect before the picture is taken.
      QApplication::processEvents();
      preview.grab().save(QString::fromStdString((folder / "shot").string()) +
                          QString::number(size.width()) + ".png");
    }
    // The preview opens on the first page, so there is nothing before it. CurrentPage counts from
    // 0, which makes the last page the count less 1.
    EXPECT_FALSE(preview.findChild<QPushButton*>("btnPrior")->isEnabled());
    preview.findChild<QPushButton*>("btnLast")->click();
    EXPECT_EQ(preview.CurrentPage(), static_cast<int>(doc.Pages.size()) - 1);
    EXPECT_FALSE(preview.findChild<QPushButton*>("btnNext")->isEnabled());
    // Print and Save open dialogs of their own while the preview is still open. They meet the
    // answers registered further down, which are in place before Preview runs.
    preview.findChild<QPushButton*>("btnPrint")->click();
    preview.findChild<QPushButton*>("btnSave")->click();
    return int(ui::mrOK);
  });
  user.Answer(print::kPrintDialogName, ui::mrOK);
  user.AnswerModal(kPreviewSaveDialogName, [&](QDialog& dialog) {
    auto& files = static_cast<QFileDialog&>(dialog);
    // The chosen name has no extension; the filter supplies it, and the file is read back below
    // with ".txt" added.
    files.selectNameFilter("Text file (*.txt)");
    files.selectFile(QString::fromStdString(saved));
    return int(ui::mrOK);
  });
  Preview(doc);
  EXPECT_EQ(spool.LastJob().Sheets, static_cast<int>(doc.Pages.size()));
  EXPECT_NE(ReadFile(saved + ".txt").find("END OF SEARCH"), std::string::npos);
  // Nothing pending means that all three dialogs, the preview, the print dialog and the save
  // dialog, did appear.
  EXPECT_EQ(user.Pending(), 0u);
  // With the variable set, the two pictures are copied out of the temporary folder and replace
  // those of an earlier run; unset, they are left where they are.
  if (const char* keep = std::getenv("CORVINEL_SHOTS"))
    for (const char* w : {"1280", "1024"})
      std::filesystem::copy_file(
          folder / (std::string("shot") + w + ".png"),
          std::filesystem::path(keep) / (std::string("preview") + w + ".png"),
          std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace corvinel::report
