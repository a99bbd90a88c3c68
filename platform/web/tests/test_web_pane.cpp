// The web pane against the real engine, offscreen: report pages with scripts off and of any
// size, web pages with scripts on, file links handed to the desktop's opener and never read,
// the document-complete event, printing and a look at the pane.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPrinter>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "platform/web/ReportText.h"
#include "platform/web/UrlOpener.h"
#include "platform/web/WebPane.h"
#include "platform/web/WebPrint.h"
#include "platform/web/tests/WebWait.h"
#include "tests/support/PrintSpool.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tests/support/TempFolder.h"

namespace corvinel::web {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RenderedText;
using testing::WaitForText;
using testing::WaitUntil;

class WebPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetUrlOpener([this](const std::string& url) {
      opened_.push_back(url);
      return true;
    });
    pane_.resize(800, 600);
    pane_.show();
  }
  void TearDown() override { SetUrlOpener(previous_); }
  // Clicks the middle of the element with this id with the mouse, as the examiner would.
  void Click(const std::string& id) {
    const std::optional<QVariant> xy = testing::RunScript(
        pane_, QString::fromStdString("(function(){var r=document.getElementById('" + id +
                                      "').getBoundingClientRect(); return [r.left + r.width / 2,"
                                      " r.top + r.height / 2];})()"));
    ASSERT_TRUE(xy && xy->toList().size() == 2);
    const QPoint at(xy->toList()[0].toInt(), xy->toList()[1].toInt());
    QWidget* target = pane_.View().focusProxy() ? pane_.View().focusProxy() : &pane_.View();
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
  }

  TWebPane pane_;
  TUrlOpener previous_;
  std::vector<std::string> opened_;
  testing::TTempFolder folder_{"corvinel_web"};
};

TEST_F(WebPaneTest, ReportHtmlShowsWithScriptsOffAndWindows1252Text) {
  // "Café" in system text (0xE9); a script that would rewrite the page if it ran.
  pane_.ShowHtml(
      "<html><body><p id=t>Caf\xE9 report</p>"
      "<script>document.getElementById('t').textContent='SCRIPT RAN';</script>"
      "</body></html>");
  EXPECT_THAT(WaitForText(pane_, "report"), HasSubstr("Caf\xE9 report"));
  EXPECT_THAT(RenderedText(pane_), Not(HasSubstr("SCRIPT RAN")));
  EXPECT_FALSE(pane_.ScriptsEnabled());
  EXPECT_EQ(pane_.LocationURL().rfind(std::string(kReportScheme) + ":", 0), 0u);
}

TEST_F(WebPaneTest, WebPagesRunScriptsAndReportsTurnThemOffAgain) {
  pane_.Navigate(
      "data:text/html,<p id=t>static</p><script>document.getElementById('t')"
      ".textContent='APP%20RUNS';</script>");
  EXPECT_THAT(WaitForText(pane_, "APP RUNS"), HasSubstr("APP RUNS"));
  EXPECT_TRUE(pane_.ScriptsEnabled());
  EXPECT_TRUE(pane_.ReportHtml().empty());

  pane_.ShowHtml(
      "<p id=t>static</p><script>document.getElementById('t').textContent='RAN';</script>");
  EXPECT_EQ(WaitForText(pane_, "static"), "static");
  EXPECT_FALSE(pane_.ScriptsEnabled());
}

TEST_F(WebPaneTest, AReportOfMoreThanTwoMegabytesShowsToItsEnd) {
  std::string html = "<html><body>";
  const std::string row =
      "<p>Match 0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ</p>\r\n";
  while (html.size() < 3 * 1024 * 1024) html += row;
  html += "<p>END OF REPORT</p></body></html>";
  pane_.ShowHtml(html);
  EXPECT_THAT(WaitForText(pane_, "END OF REPORT"), HasSubstr("END OF REPORT"));
}

TEST_F(WebPaneTest, FileLinksGoToTheDesktopOpenerAndAreNeverRead) {
  const fs::path secret = folder_ / "secret file.txt";
  std::ofstream(secret) << "SECRET CONTENT";
  // A real picture beside it: the page may not show it either.
  QImage picture(40, 40, QImage::Format_RGB32);
  picture.fill(Qt::red);
  picture.save(QString::fromStdString((folder_ / "picture.png").string()));
  const std::string image = "file://" + (folder_ / "picture.png").string();
  const std::string url = "file://" + QUrl::fromLocalFile(QString::fromStdString(secret.string()))
                                          .toString(QUrl::FullyEncoded)
                                          .toStdString()
                                          .substr(7);
  pane_.ShowHtml(
      "<html><body><p>Linked report</p>"
      "<iframe src=\"" +
      url + "\"></iframe><object data=\"" + url +
      "\"></object>"
      "<img id=i src=\"" +
      image +
      "\">"
      "<a id=f href=\"" +
      url +
      "\">the file</a>"
      "<a id=w target=_blank href=\"" +
      url + "\">new window</a></body></html>");
  ASSERT_THAT(WaitForText(pane_, "Linked report"), HasSubstr("the file"));
  const std::string location = pane_.LocationURL();
  const std::int64_t loads = pane_.CompletedLoads();

  Click("f");
  ASSERT_TRUE(WaitUntil([this] { return opened_.size() == 1; }));
  EXPECT_EQ(opened_[0], url);
  Click("w");
  ASSERT_TRUE(WaitUntil([this] { return opened_.size() == 2; }));
  EXPECT_EQ(opened_[1], url);

  // The report is still there, unchanged, and nothing of the file reached it.
  const std::string text = RenderedText(pane_);
  EXPECT_THAT(text, HasSubstr("Linked report"));
  EXPECT_THAT(text, Not(HasSubstr("SECRET")));
  EXPECT_EQ(pane_.LocationURL(), location);
  EXPECT_EQ(pane_.CompletedLoads(), loads);
  const std::optional<QVariant> framesEmpty = testing::RunScript(
      pane_,
      "(function(){if (document.getElementById('i').naturalWidth > 0) return false;"
      "try{return document.querySelector('iframe').contentDocument === null ||"
      " document.querySelector('iframe').contentDocument.body.innerText.indexOf('SECRET') < 0;}"
      "catch(e){return true;}})()");
  ASSERT_TRUE(framesEmpty.has_value());
  EXPECT_TRUE(framesEmpty->toBool());
}

TEST_F(WebPaneTest, EachLoadEndsInOneDocumentComplete) {
  std::vector<bool> completes;
  pane_.OnDocumentComplete = [&completes](bool ok) { completes.push_back(ok); };
  EXPECT_FALSE(pane_.HoldsDocument());
  pane_.ShowHtml("<p>first</p>");
  EXPECT_TRUE(pane_.Busy());
  ASSERT_TRUE(WaitUntil([&] { return completes.size() == 1; }));
  EXPECT_FALSE(pane_.Busy());
  EXPECT_TRUE(completes[0]);
  pane_.Refresh();
  ASSERT_TRUE(WaitUntil([&] { return completes.size() == 2; }));
  EXPECT_EQ(WaitForText(pane_, "first"), "first");
  EXPECT_EQ(pane_.CompletedLoads(), 2);
  pane_.OnDocumentComplete = nullptr;
}

// An examiner clicking from one report to the next while the first still loads: whatever
// stage the first load has reached, the pane ends on the second page, and says so once.
TEST_F(WebPaneTest, APageAskedForWhileAnotherLoadsIsTheOneShown) {
  // A long first page: the engine takes a while between its answer and its end.
  std::string first = "<html><body><p>first page</p>";
  for (int i = 0; i < 20000; ++i) first += "<p>Row " + std::to_string(i) + " of the first page</p>";
  first += "</body></html>";
  int progress = -1;
  QObject::connect(&pane_.Page(), &QWebEnginePage::loadProgress, &pane_,
                   [&progress](int p) { progress = p; });
  const auto committed = [this] {
    return pane_.Page().url().toString().toStdString() == pane_.LocationURL();
  };
  struct TStage {
    const char* Name;
    std::function<bool()> Reached;
  };
  const TStage stages[] = {
      {"asked for", [] { return true; }},
      {"begun", [&progress] { return progress >= 0; }},
      {"committed", committed},
      {"half loaded", [&progress] { return progress >= 50; }},
      {"nearly loaded", [&progress] { return progress >= 90; }},
  };
  for (const TStage& stage : stages) {
    SCOPED_TRACE(std::string("second page asked for once the first is ") + stage.Name);
    std::vector<bool> completes;
    pane_.OnDocumentComplete = [&completes](bool ok) { completes.push_back(ok); };
    progress = -1;
    // The first page loads while the pane is hidden, as a node's kept page does.
    pane_.hide();
    pane_.ShowHtml(first);
    pane_.show();
    WaitUntil([&] { return stage.Reached() || !pane_.Busy(); }, 20000);
    const bool firstEnded = !completes.empty();
    // As the search manager does between two report nodes: the grid of a search in between
    // hides the pane, and a new report node shows its kept (empty) page before its report.
    pane_.hide();
    pane_.ShowHtml("");
    pane_.show();
    pane_.ShowHtml(std::string("<p>second page ") + stage.Name + "</p>");
    ASSERT_TRUE(WaitUntil([&] { return !pane_.Busy(); }, 20000));
    EXPECT_EQ(RenderedText(pane_), std::string("second page ") + stage.Name);
    ASSERT_FALSE(completes.empty());
    EXPECT_TRUE(completes.back());
    // The first page's end is told only when it came before the second was asked for.
    EXPECT_EQ(completes.size(), firstEnded ? 2u : 1u);
    pane_.OnDocumentComplete = nullptr;
  }
}

// A web page whose server never answers does not hold the pane: a report asked for meanwhile
// shows, and the page left behind never ends the report's load.
TEST_F(WebPaneTest, AReportReplacesAWebPageThatNeverArrives) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  std::vector<bool> completes;
  pane_.OnDocumentComplete = [&completes](bool ok) { completes.push_back(ok); };
  pane_.Navigate("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/slow");
  ASSERT_TRUE(WaitUntil([&] { return silent.hasPendingConnections(); }, 20000));
  EXPECT_TRUE(pane_.Busy());

  pane_.ShowHtml("<p>report over a silent page</p>");
  EXPECT_EQ(WaitForText(pane_, "silent"), "report over a silent page");
  EXPECT_EQ(completes, std::vector<bool>{true});
  EXPECT_FALSE(pane_.ScriptsEnabled());
  EXPECT_EQ(pane_.LocationURL().rfind(std::string(kReportScheme) + ":", 0), 0u);
  pane_.OnDocumentComplete = nullptr;
}

TEST_F(WebPaneTest, PrintsThePageAndShowsIt) {
  pane_.ShowHtml("<html><body style='font-size:40px'><h1>Printed tax page</h1></body></html>");
  ASSERT_THAT(WaitForText(pane_, "Printed"), HasSubstr("Printed tax page"));
  // The pane is not blank to the eye (the engine paints a moment after the load).
  EXPECT_TRUE(
      WaitUntil([this] { return testing::InkedPixels(pane_.View().grab().toImage()) > 20; }));

  // Through the print layer, after the print dialog: one job, its PDF in the spool.
  testing::TScriptedGuiResponder script;
  ui::TScopedUi scoped(script);
  sys::SetRoot(folder_.Path());
  {
    testing::TPrintSpool spool;
    print::Printer().SetTitle("Tax Status");
    script.Answer(print::kPrintDialogName, ui::mrCancel);
    EXPECT_FALSE(PrintWithPrompt(pane_, print::Printer(), {}));
    EXPECT_TRUE(spool.Jobs().empty());

    script.Answer(print::kPrintDialogName, ui::mrOK);
    auto ok = std::make_shared<std::optional<bool>>();
    ASSERT_TRUE(PrintWithPrompt(pane_, print::Printer(), [ok](bool done) { *ok = done; }));
    ASSERT_TRUE(WaitUntil([&ok] { return ok->has_value(); }));
    EXPECT_TRUE(**ok);
    ASSERT_EQ(spool.Jobs().size(), 1u);
    const print::TJobRecord job = spool.LastJob();
    EXPECT_EQ(job.Title, "Tax Status");
    EXPECT_FALSE(job.Aborted);
    EXPECT_EQ(job.Sheets, 1);
    EXPECT_EQ(testing::TPrintSpool::PdfPageCount(testing::TPrintSpool::PdfOf(job)), 1);
    EXPECT_THAT(testing::TPrintSpool::PdfText(testing::TPrintSpool::PdfOf(job)),
                HasSubstr("Printed tax page"));
  }
  sys::SetRoot({});
}

TEST(ReportText, ConvertsAtTheBoundaries) {
  EXPECT_EQ(HtmlFromUtf8("Caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\x83"), "Caf\xE9 \x80 ?");
  EXPECT_EQ(HtmlFromWide(u"Caf\u00E9 \u20AC \u2603"), "Caf\xE9 \x80 ?");
  EXPECT_EQ(HtmlForEngine("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

}  // namespace
}  // namespace corvinel::web
