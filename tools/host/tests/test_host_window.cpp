// The host's window with the controls of this build's library against the sample service: what an
// examiner reaches by hand in it, driven by mouse and key events on the real widgets.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"
#include "tools/host/ControlLibrary.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostWindow.h"

namespace corvinel::tools {
namespace {

// Polls the event loop until Done holds or the time is up.
bool WaitFor(const std::function<bool()>& Done, int Milliseconds = 30000) {
  // Done is tested before the clock, so a condition that already holds succeeds without running an
  // event. The time is checked between rounds of about 30 ms, and it is the events handled in
  // these rounds that let the controls reach the awaited state.
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > Milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    QTest::qWait(10);
  }
  return true;
}

// The sample service program on a root of its own, on a free loopback port.
class TSampleService {
 public:
  // Port 0 lets the system choose the port, so it has to be read from the program's output. That
  // is gathered whole and searched again after each read, so a line arriving in two pieces is
  // still found. If the program exits or 60 seconds pass first, port_ stays empty and SetUp fails
  // with the output.
  explicit TSampleService(const std::filesystem::path& Root) : root_(Root) {
    process_.setProgram(CORVINEL_SERVICE_FILE);
    process_.setArguments({"--port", "0", "--sample", "--root", QString::fromStdString(Root)});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    const QRegularExpression listening("listening on 127\\.0\\.0\\.1:([0-9]+)");
    QElapsedTimer timer;
    timer.start();
    while (port_.empty() && timer.elapsed() < 60000 && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(200);
      output_ += process_.readAll().toStdString();
      const QRegularExpressionMatch m = listening.match(QString::fromStdString(output_));
      if (m.hasMatch()) port_ = m.captured(1).toStdString();
    }
  }
  ~TSampleService() {
    // Asks first and kills after 10 seconds. The last wait lets a killed process end before its
    // QProcess is destroyed.
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
    process_.waitForFinished(10000);
  }
  const std::string& Port() const { return port_; }
  const std::string& Output() const { return output_; }
  // The book and page of the plant's second record.
  std::pair<std::string, std::string> SecondRecord() const {
    std::ifstream in(root_ / "service" / "plant" / "Kane.xml");
    std::stringstream text;
    text << in.rdbuf();
    // [^>]* keeps the match inside one tag, so the numbers cannot come from a later record.
    // BookNo="12" PageNo="34" gives {"12", "34"}; a missing file or record gives two empty
    // strings.
    const QRegularExpression record(
        "<Index ID=\"2\" [^>]* BookNo=\"([^\"]*)\" PageNo=\"([^\"]*)\"");
    const QRegularExpressionMatch m = record.match(QString::fromStdString(text.str()));
    if (!m.hasMatch()) return {};
    return {m.captured(1).toStdString(), m.captured(2).toStdString()};
  }

 private:
  std::filesystem::path root_;
  QProcess process_;
  std::string output_, port_;
};

// Answers the message boxes the controls raise with Yes (else OK) and keeps their texts; any
// other window they open is noted by name and closed.
class TBoxAnswerer {
 public:
  // A modal box runs its own event loop inside the call that raised it. The timer still fires
  // there, so a box can be answered while the test's own code is held up in a click.
  TBoxAnswerer() {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* dialog = qobject_cast<QDialog*>(modal);
          dialog && dialog->isVisible() && !qobject_cast<QMessageBox*>(dialog)) {
        dialogs.push_back(dialog->objectName().toStdString());
        dialog->reject();
        return;
      }
      auto* box = qobject_cast<QMessageBox*>(modal);
      if (!box || !box->isVisible()) return;
      // Kept before the click, as the click closes the box and lets the code that raised it go on.
      texts.push_back(box->text().toStdString());
      // A box with Retry and Cancel has neither Yes nor OK and gets its first button; one without
      // buttons is rejected, so that it cannot block the test.
      QAbstractButton* answer = box->button(QMessageBox::Yes);
      if (!answer) answer = box->button(QMessageBox::Ok);
      if (!answer && !box->buttons().isEmpty()) answer = box->buttons().front();
      if (answer) QTest::mouseClick(answer, Qt::LeftButton);
      else box->reject();
    });
    timer_.start();
  }
  std::vector<std::string> texts;
  std::vector<std::string> dialogs;

 private:
  QTimer timer_;
};

// With a display, each side is cut to the free area by itself: 2400x900 on 1900x1040 becomes
// 1900x900. Without one there is no screen to fit, so 2400x1200 stays. A walk starts from 1280x800
// even on a display, unless a size is given.
TEST(HostWindowSizeTest, TheScreensFreeAreaUnlessASizeIsAskedFor) {
  const QSize free(1900, 1040);
  struct TCase {
    bool display;
    std::vector<std::string> args;
    QSize expected;
  } const cases[] = {
      {true, {}, free},
      {true, {"--size", "1024x768"}, {1024, 768}},
      {true, {"--size", "2400x900"}, {1900, 900}},
      {true, {"--walk"}, {1280, 800}},
      {true, {"--walk", "--size", "1024x768"}, {1024, 768}},
      {false, {}, {1280, 800}},
      {false, {"--size", "2400x1200"}, {2400, 1200}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {
        "corvinel-host", "--home", "h",        "--link", "l", "--user", "u",
        "--company",     "c",      "--county", "k"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // These point into the strings of args, so args must be complete by now and stay unchanged
    // while argv is in use.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    THostOptions o;
    ASSERT_TRUE(ParseHostOptions(int(argv.size()), argv.data(), o));
    std::string shown = c.display ? "a display" : "offscreen";
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(FittedWindowSize(o, c.display, free), c.expected) << shown;
  }
}

// Gives each test a sample service, a loaded library and an open, configured host window, while
// the library's root is shared by the whole suite. The box answerer is a member, so it already
// runs during SetUp and also catches what the controls raise while they are opened and configured.
class HostWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The library's root (its cache, registry, spool) for the whole program.
    libraryRoot_ = new corvinel::testing::TTempFolder("corvinel-host-root");
    setenv("CORVINEL_ROOT", libraryRoot_->Path().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete libraryRoot_;
    libraryRoot_ = nullptr;
  }

  void SetUp() override {
    // The service comes first because its port goes into the addresses that the host's controls
    // are configured with.
    service_.emplace(serviceRoot_.Path());
    ASSERT_FALSE(service_->Port().empty()) << service_->Output();
    const std::string base = "http://127.0.0.1:" + service_->Port();
    options_.home = base + "/home";
    options_.link = base + "/link";
    options_.user = "demo";
    options_.company = "Acme Title";
    options_.county = "Kane";
    options_.order = "1001";
    ASSERT_TRUE(library_.Open(CORVINEL_LIBRARY_FILE));
    host_ = std::make_unique<THostWindow>(options_, library_);
    ASSERT_TRUE(host_->Open());
    ASSERT_TRUE(host_->Configure());
    QTest::qWait(50);
  }
  void TearDown() override {
    // The reverse of SetUp: the controls are released before the library holding their code is
    // closed, and the service outlives both. This also runs after a failed SetUp, when host_ may
    // still be null.
    if (host_) host_->Release();
    host_.reset();
    library_.Close();
    service_.reset();
  }

  QListWidget* Orders() const { return host_->Orders().Find<QListWidget>("lstOrders"); }
  // Compares the whole text; a null list or an unknown order gives null. The list owns the item,
  // so look it up again after a delete or a refresh instead of keeping the pointer.
  static QListWidgetItem* Listed(QListWidget* list, const QString& order) {
    for (int i = 0; list && i < list->count(); ++i)
      if (list->item(i)->text() == order) return list->item(i);
    return nullptr;
  }
  // The tool button that runs the search manager's action of that name.
  QToolButton* SearchManagerButton(const char* action) const {
    // Several buttons may share an action, and those on a hidden page cannot be clicked by a user,
    // so only a visible one counts. Null also when the search manager's page is not in front.
    QWidget* sm = host_->SearchManager().Widget();
    for (QToolButton* b : sm->findChildren<QToolButton*>())
      if (b->defaultAction() && b->defaultAction()->objectName() == action && b->isVisible())
        return b;
    return nullptr;
  }

  static corvinel::testing::TTempFolder* libraryRoot_;
  corvinel::testing::TTempFolder serviceRoot_{"corvinel-host-service"};
  std::optional<TSampleService> service_;
  THostOptions options_;
  TControlLibrary library_;
  std::unique_ptr<THostWindow> host_;
  TBoxAnswerer answers_;  // the controls' message boxes, answered Yes or OK
};

corvinel::testing::TTempFolder* HostWindowTest::libraryRoot_ = nullptr;

TEST_F(HostWindowTest, DeletingTheOpenOrderClosesItsSearchManager) {
  QListWidget* list = Orders();
  ASSERT_NE(list, nullptr);
  QListWidgetItem* item = Listed(list, "1001");
  ASSERT_NE(item, nullptr);
  // Scrolled first, because visualItemRect gives viewport coordinates that change with the scroll
  // position.
  list->scrollToItem(item);
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(WaitFor([&] { return host_->CurrentOrder() == "1001"; }));
  auto* tree = host_->SearchManager().Find<QTreeWidget>("tvSearches");
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(WaitFor([&] { return tree->topLevelItemCount() > 0; }));

  // Delete, confirmed, with the open order in the order field.
  auto* del = host_->Orders().Find<QPushButton>("btnDelete");
  ASSERT_NE(del, nullptr);
  ASSERT_TRUE(del->isVisible());
  TBoxAnswerer& answers = answers_;
  // The answerer, not the test, confirms the deletion; its texts then show which questions and
  // reports came up.
  QTest::mouseClick(del, Qt::LeftButton);
  auto said = [&](const char* text) {
    return std::find(answers.texts.begin(), answers.texts.end(), text) != answers.texts.end();
  };
  ASSERT_TRUE(WaitFor([&] { return said("Order successfully deleted."); }));
  QTest::qWait(100);
  EXPECT_TRUE(said("Are You Sure You Want To Delete This Order?"));
  EXPECT_EQ(Listed(Orders(), "1001"), nullptr);

  // The search manager shown holds no order: its tree is empty, and a new search and Save there
  // send nothing that brings the order back.
  QTabWidget* pages = host_->Pages();
  ASSERT_NE(pages, nullptr);
  EXPECT_EQ(pages->currentWidget(), host_->SearchManager().Widget());
  // Fetched again: the earlier tree belonged to the deleted order's search manager, which another
  // has replaced.
  tree = host_->SearchManager().Find<QTreeWidget>("tvSearches");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  for (const char* action : {"actAddSearch", "actSave"}) {
    QToolButton* button = SearchManagerButton(action);
    ASSERT_NE(button, nullptr) << action;
    QTest::mouseClick(button, Qt::LeftButton);
    // Long enough for several of the answerer's 20 ms ticks, so a dialog opened by the click is
    // noted before the checks below.
    QTest::qWait(100);
  }
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(answers.dialogs.empty())
      << answers.dialogs.front() << " opened for the deleted order";
  auto* refresh = host_->Orders().Find<QPushButton>("btnRefresh");
  ASSERT_NE(refresh, nullptr);
  // Without a refresh the list could merely be stale; after it, an order that Save had sent back
  // would show.
  QTest::mouseClick(refresh, Qt::LeftButton);
  QTest::qWait(100);
  EXPECT_EQ(Listed(Orders(), "1001"), nullptr) << "the deleted order came back";
  EXPECT_EQ(host_->CurrentOrder(), "");

  // A new order opens in the search manager that took the deleted one's place.
  auto* number = host_->Orders().Find<QLineEdit>("edtOrderNo");
  auto* searches = host_->Orders().Find<QPushButton>("btnSearches");
  ASSERT_TRUE(number && searches);
  // Keys are added to what the field holds: with 1001 still in it, typing would give 10012002.
  number->clear();
  QTest::keyClicks(number, "2002");
  QTest::mouseClick(searches, Qt::LeftButton);
  EXPECT_TRUE(WaitFor([&] { return host_->CurrentOrder() == "2002"; }));
  tree = host_->SearchManager().Find<QTreeWidget>("tvSearches");
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(WaitFor([&] { return tree->topLevelItemCount() > 0; }));
}

TEST_F(HostWindowTest, TheHostsOCRMenuReadsThePageShownAndCopiesTheSelection) {
  const auto [book, page] = service_->SecondRecord();
  // An empty book means the record was not found, and the search below would have nothing to look
  // for.
  ASSERT_FALSE(book.empty());
  // Without a page shown there is nothing to read.
  QAction* run = host_->Window().menuBar()->findChild<QAction*>("actHostOCR");
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(run->isEnabled());
  // The document by book and page from the order list's quick images.
  const TControl& orders = host_->Orders();
  auto* images = orders.Find<QPushButton>("btnImages");
  auto* byBook = orders.Find<QRadioButton>("btnBookPage");
  auto* bookEdit = orders.Find<QLineEdit>("edtBook");
  auto* pageEdit = orders.Find<QLineEdit>("EdtPage");
  auto* view = orders.Find<QPushButton>("btnVeiwImages");
  ASSERT_TRUE(images && byBook && bookEdit && pageEdit && view);
  QTest::mouseClick(images, Qt::LeftButton);
  if (!byBook->isChecked()) QTest::mouseClick(byBook, Qt::LeftButton);
  QTest::keyClicks(bookEdit, QString::fromStdString(book));
  QTest::keyClicks(pageEdit, QString::fromStdString(page));
  QTest::mouseClick(view, Qt::LeftButton);
  QWidget* viewer = host_->Viewer().Widget();
  ASSERT_NE(viewer, nullptr);
  QWidget* frame = viewer->findChild<QWidget*>("fraImage");
  ASSERT_NE(frame, nullptr);
  auto* image = frame->findChild<QAbstractScrollArea*>("ImageHandler");
  ASSERT_NE(image, nullptr);
  // The view is enabled once a page is shown, which can take several rounds of events, so the
  // steps below must wait for it.
  ASSERT_TRUE(WaitFor([&] { return image->isEnabled(); })) << "no page shown";

  // The host's own menu: OCR of the page shown, the copies disabled until text is selected.
  QMenuBar* bar = host_->Window().menuBar();
  auto* menu = bar->findChild<QMenu*>("mnuHostOCR");
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(menu->menuAction()->isVisible());
  std::vector<QAction*> copies;
  for (QAction* a : menu->actions())
    if (a->objectName().startsWith("actOCRCopy")) copies.push_back(a);
  // The tests below use the copies by their place in the menu: 0 as read, 1 in capitals, 2 the
  // name. The count is checked before any index is used.
  ASSERT_EQ(copies.size(), 3u);
  for (QAction* a : copies) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  // Opens the menu from the bar and clicks the action as a user would. The action's place is asked
  // for only once the menu is visible and laid out. False when the menu does not open, or does not
  // close again, within 5 seconds each.
  auto choose = [&](QAction* action) {
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!WaitFor([&] { return menu->isVisible(); }, 5000)) return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    return WaitFor([&] { return !menu->isVisible(); }, 5000);
  };
  ASSERT_TRUE(run->isEnabled());
  ASSERT_TRUE(choose(run));
  EXPECT_EQ(host_->Pages()->currentWidget(), viewer);

  // Shift held, a drag over the top half of the page selects its text.
  QWidget* area = image->viewport();
  // In a viewport of 800x600 the drag runs from (4, 4) through (400, 152) to (796, 300). The point
  // between makes it a movement rather than one jump to the end.
  const QPoint from(4, 4), to(area->width() - 4, area->height() / 2);
  QTest::mousePress(area, Qt::LeftButton, Qt::ShiftModifier, from);
  QTest::mouseMove(area, (from + to) / 2);
  QTest::mouseMove(area, to);
  QTest::mouseRelease(area, Qt::LeftButton, Qt::ShiftModifier, to);
  for (QAction* a : copies) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();

  QClipboard* clipboard = QApplication::clipboard();
  // Emptied before each copy, so that text left by the one before cannot pass for a new result.
  clipboard->clear();
  QTest::keyClick(image, Qt::Key_C, Qt::ShiftModifier);
  const QString text = clipboard->text();
  ASSERT_FALSE(text.trimmed().isEmpty()) << "Shift+C copied nothing";
  clipboard->clear();
  QTest::keyClick(image, Qt::Key_V);
  EXPECT_EQ(clipboard->text(), text.toUpper());
  // The menu's copies do what the keys do.
  clipboard->clear();
  ASSERT_TRUE(choose(copies[0]));
  EXPECT_EQ(clipboard->text(), text);
  clipboard->clear();
  ASSERT_TRUE(choose(copies[1]));
  EXPECT_EQ(clipboard->text(), text.toUpper());
  clipboard->clear();
  ASSERT_TRUE(choose(copies[2]));
  // The test does not know which name the page holds, so it checks only that one was copied.
  EXPECT_FALSE(clipboard->text().isEmpty()) << "no name copied";
  // Covers the whole test with its SetUp, as the answerer has been collecting since the fixture
  // was made.
  EXPECT_TRUE(answers_.texts.empty()) << answers_.texts.front();
  EXPECT_TRUE(answers_.dialogs.empty()) << answers_.dialogs.front();
}

}  // namespace
}  // namespace corvinel::tools
