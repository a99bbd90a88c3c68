// The clicks of a results grid that start follow-up searches, open web links and show link
// cells under the mouse: the control from its factory over the service program,
// clicked with mouse events; the service receives the searches.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/text/Text.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/CompleteIndexing.h"
#include "searchmanager/results/PickListWindow.h"
#include "searchmanager/results/ResultsFrame.h"
#include "searchmanager/tests/ResultsOverService.h"
#include "tests/support/GrabDialog.h"

namespace corvinel {
namespace {

using Lines = std::vector<std::string>;
using testing::GrabDialog;

constexpr const char* kOrder = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<Body>
  <ORDER UID="u17" UserName="Jane Examiner">
    <ORDERINFO RecordID="77" OrderID="3003" Company="Acme Title"/>
    <SearchSets>
      <SearchSet DateRun="01/16/2024 14:30:00" MDYEffectiveDateFrom="01/01/1990" MDYEffectiveDateTo="01/10/2024">
        <SearchCriteria ID="S1" SearchType="BOOK">
          <SearchOptions/>
          <Indexes><Index BookNo="812" PageNo="44"/></Indexes>
          <DisplayOptions/>
        </SearchCriteria>
        <Indexes>
          <Index ID="7" DocNo="2023-000117" BookNo="812" PageNo="44" DocType="DEED" ImageID="9001"><PartyFirst><Name Last="JONES" First="BOB" Full="JONES, BOB"/><Name Last="SMITH" First="JOHN" Full="SMITH, JOHN A"/></PartyFirst><PartySecond><Name Full="OAK BANK"/></PartySecond><Legals><Legal PID="12-34-567"/><Legal PID="12-34-568"/></Legals></Index>
        </Indexes>
      </SearchSet>
    </SearchSets>
  </ORDER>
</Body>
)";

class ResultClicksTest : public testing::ResultsOverServiceTest {
 protected:
  void SetUp() override {
    ResultsOverServiceTest::SetUp();
    // Every follow-up search comes back empty; only what was sent matters here.
    Answer("SEARCH", "");
    ShowBookResults(kOrder, "EnableIndexViewer=TRUE\r\n");
  }

  // The grid column of a layout column of the default layout.
  int ColumnOf(const char* name) {
    const ui::TUiGridModel& grid = View().Grid();
    for (int c = results_->FirstLayoutColumn; c < grid.ColCount(); ++c)
      if (results_->Layout->Columns().Items(c - results_->FirstLayoutColumn)->Name() == name)
        return c;
    ADD_FAILURE() << "no column " << name;
    return -1;
  }
  void Hover(QWidget& over, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), over.mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&over, &move);
  }
  void HoverCell(int col, int row) {
    View().scrollTo(View().Grid().index(row - 1, col));
    Hover(*View().viewport(), View().visualRect(View().Grid().index(row - 1, col)).center());
  }
  // The SEARCH requests the service received: type and the criteria records' XML.
  std::vector<std::pair<std::string, std::string>> Searches() {
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& r : Requests("SEARCH")) {
      TCriteria criteria;
      criteria.FromXMLString(r.Body);
      sent.emplace_back(criteria.SearchType(), criteria.Indexes().ToXMLString());
    }
    return sent;
  }
  // The XML a list of criteria records travels as.
  static std::string RecordsXML(const std::function<void(TIndex&)>& fill) {
    TIndexes records;
    fill(*records.NewItem());
    return records.ToXMLString();
  }
};

// Each link cell, its values picked in the pick list, starts the searches of its field.
TEST_F(ResultClicksTest, EachLinkCellStartsTheFollowUpSearchesOfThePickedValues) {
  auto party = [](TParties& list, const char* full) {
    TParty* p = list.NewItem();
    p->Full() = full;
    p->Normalize();
  };
  struct Case {
    const char* column;
    const char* caption;
    Lines offered;
    std::vector<int> tick;
    std::vector<std::pair<std::string, std::string>> searches;
  } cases[] = {
      {"Grantor.Full",
       "Grantor",
       {"JONES, BOB", "SMITH, JOHN A"},
       {0, 1},
       {{"NAME", RecordsXML([&](TIndex& r) {
           party(r.Grantors(), "JONES, BOB");
           party(r.Grantors(), "SMITH, JOHN A");
         })}}},
      // Names of the grantee column search as grantors.
      {"Grantee.Full", "Grantee", {"OAK BANK"}, {0}, {{"NAME", RecordsXML([&](TIndex& r) {
                                                         party(r.Grantors(), "OAK BANK");
                                                       })}}},
      {"Land.PID",
       "PID",
       {"12-34-567", "12-34-568"},
       {0, 1},
       {{"LEGAL", RecordsXML([](TIndex& r) { r.Lands().NewItem()->PID() = "12-34-567"; })},
        {"LEGAL", RecordsXML([](TIndex& r) { r.Lands().NewItem()->PID() = "12-34-568"; })}}},
      {"Land.PID", "PID", {"12-34-567", "12-34-568"}, {1}, {{"LEGAL", RecordsXML([](TIndex& r) {
                                                               r.Lands().NewItem()->PID() =
                                                                   "12-34-568";
                                                             })}}},
      {"Index.DocNo", "Doc #", {"2023-000117"}, {0}, {{"DOC", RecordsXML([](TIndex& r) {
                                                         r.DocNo() = "2023-000117";
                                                       })}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " ticking " + std::to_string(c.tick.size()));
    service_->ClearRequests();
    const int col = ColumnOf(c.column);
    std::string caption;
    Lines offered;
    ui_.AnswerModal("frmPickList", [&](QDialog& d) {
      auto& pick = static_cast<TfrmPickList&>(d);
      caption = ui::FromQString(pick.windowTitle());
      for (int i = 0; i < pick.lstPickList().count(); ++i)
        offered.push_back(ui::FromQString(pick.lstPickList().item(i)->text()));
      for (int i : c.tick) pick.lstPickList().item(i)->setCheckState(Qt::Checked);
      return int(ui::mrOK);
    });
    Click(col, 1);
    EXPECT_EQ(caption, View().Grid().Cell(col, 0));
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(Searches(), c.searches);
  }
}

TEST_F(ResultClicksTest, ACancelledPickListSearchesNothing) {
  ui_.AnswerModal("frmPickList", [](QDialog&) { return int(ui::mrCancel); });
  Click(ColumnOf("Grantor.Full"), 1);
  EXPECT_TRUE(Searches().empty());
  // A cell that is no link field opens no pick list (no answer is scripted for one).
  Click(ColumnOf("Index.DocType"), 1);
  EXPECT_TRUE(Searches().empty());
}

// A handled click highlights its row; the next one gives it its colour back.
TEST_F(ResultClicksTest, AClickHighlightsItsRow) {
  const ui::TUiGridModel& grid = View().Grid();
  const int col = ColumnOf("Index.DocType");
  const ui::TColor band = grid.CellColor(col, 1);
  Click(col, 1);
  EXPECT_EQ(results_->HighlightedRow, 1);
  EXPECT_NE(grid.CellColor(col, 1), band);
  results_->LoadSearchSet(results_->SearchSet, false);  // a refill: no row highlighted
  EXPECT_EQ(results_->HighlightedRow, 0);
  EXPECT_EQ(grid.CellColor(col, 1), band);
}

// Headings of layout columns and the cells of link fields show as links under the mouse; an
// image icon shows the hand pointer only.
TEST_F(ResultClicksTest, LinkCellsShowAsLinksUnderTheMouse) {
  const ui::TUiGridModel& grid = View().Grid();
  const int grantor = ColumnOf("Grantor.Full");
  const int docType = ColumnOf("Index.DocType");
  auto looksLink = [&](int col, int row) {
    return grid.CellFontColor(col, row) == ui::clBlue && grid.CellUnderline(col, row);
  };
  auto hand = [&] { return View().viewport()->cursor().shape() == Qt::PointingHandCursor; };

  HoverCell(grantor, 1);
  EXPECT_TRUE(looksLink(grantor, 1));
  EXPECT_TRUE(hand());
  EXPECT_EQ(grid.data(grid.index(0, grantor), Qt::FontRole).value<QFont>().underline(), true);

  HoverCell(docType, 1);  // no link field: the last link looks plain again
  EXPECT_FALSE(looksLink(grantor, 1));
  EXPECT_FALSE(looksLink(docType, 1));
  EXPECT_FALSE(hand());

  QHeaderView& header = *View().horizontalHeader();
  Hover(header, QPoint(header.sectionViewportPosition(docType) + 5, header.height() / 2));
  EXPECT_TRUE(looksLink(docType, 0));
  EXPECT_EQ(grid.headerData(docType, Qt::Horizontal, Qt::FontRole).value<QFont>().underline(),
            true);

  HoverCell(1, 1);  // the image icon
  EXPECT_FALSE(looksLink(docType, 0));
  EXPECT_EQ(results_->HoverCol, 1);
  EXPECT_TRUE(hand());
}

// A web-link icon asks the host for the page of its expanded link text.
TEST_F(ResultClicksTest, AWebIconAsksForItsExpandedLink) {
  std::vector<std::string> links;
  results_->OnViewHTML = [&](TfraSMResults& sender, const std::string& link) {
    EXPECT_EQ(&sender, results_);
    links.push_back(link);
  };
  TIconLink* web = results_->Layout->IconLinks().NewItem();
  web->LinkType() = "1";
  web->IconID() = "2";
  web->Visible() = "Index.DocNo";
  web->LinkText() = "http://plat.example/?doc=Index.DocNo";
  results_->LoadSearchSet(results_->SearchSet, false);
  const int col = results_->FirstLayoutColumn - 1;
  ASSERT_GT(View().Grid().CellObject(col, 1), 0);
  Click(col, 1);
  EXPECT_EQ(links, (Lines{web->ExpandLinkText(*results_->RecordAtRow(1))}));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_NE(links[0].find("2023-000117"), std::string::npos);
}

// "View Index" shows the complete indexing of the current row's record, only while the index
// viewer is enabled.
TEST_F(ResultClicksTest, ViewIndexShowsTheCurrentRecordsCompleteIndexing) {
  std::vector<std::string> shown;
  auto capture = [&](QDialog& d) {
    auto& view = static_cast<TfrmCompleteIndex&>(d);
    shown.push_back(ui::FromQString(view.memIndex().toPlainText()));
    GrabDialog(view, "complete-index");
    return int(ui::mrOK);
  };
  ui_.AnswerModal("frmCompleteIndex", capture);
  View().SetCurrentRow(1);
  QAction* action = Frame().Action("actViewIndex");
  ASSERT_NE(action, nullptr);
  action->trigger();
  const std::string expected = text::StringReplace(
      "\r\nBook No: \r\n  812\r\n\r\nPage No: \r\n  44\r\n\r\nDocument No: \r\n  2023-000117\r\n"
      "\r\n\r\nInstrument Type: \r\n  DEED\r\n\r\nConsideration: \r\n  \r\n\r\n\r\n"
      "Grantors: \r\n  JONES, BOB\r\n  SMITH, JOHN A\r\n\r\nGrantees: \r\n  OAK BANK\r\n\r\n"
      "Legals: \r\n  PID: 12-34-567\r\n  \r\n  PID: 12-34-568\r\n  \r\n\r\nAddresses: \r\n\r\n"
      "Relateds: ",
      "\r\n", "\n");
  EXPECT_EQ(shown, (std::vector<std::string>{expected}));

  results_->Client()->GetSettings().SetValues("EnableIndexViewer", "FALSE");
  ui_.AnswerModal("frmCompleteIndex", capture);
  action->trigger();
  EXPECT_EQ(shown.size(), 1u);
}

// The picture of an icon column stands in the middle of its cell.
TEST_F(ResultClicksTest, IconPicturesAreCentredInTheirCells) {
  ui::TUiGrid& view = View();
  view.setColumnWidth(1, 60);
  view.setRowHeight(0, 40);
  QApplication::processEvents();
  const QRect cell = view.visualRect(view.Grid().index(0, 1));
  const QImage shot = view.viewport()->grab(cell).toImage();
  // The document picture is outlined in black; nothing else of the cell is.
  QRect picture;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (qGray(shot.pixel(x, y)) < 40) picture |= QRect(x, y, 1, 1);
  ASSERT_FALSE(picture.isNull());
  // The 16x16 picture's outline spans columns 2-13 and rows 1-14 of it.
  const QPoint pictureAt = picture.topLeft() - QPoint(2, 1);
  EXPECT_NEAR(pictureAt.x(), (cell.width() - 16) / 2, 1);
  EXPECT_NEAR(pictureAt.y(), (cell.height() - 16) / 2, 1);
}

}  // namespace
}  // namespace corvinel
