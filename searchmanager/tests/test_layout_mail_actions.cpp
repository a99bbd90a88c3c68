// The frame's Layout and Mail actions against the service program: every grid rebuilt after the
// designer closes, and the results mail with the node's set sent through the mail thread.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include <filesystem>
#include <string>
#include <vector>

#include "client/MailThread.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/system/System.h"
#include "platform/ui/Grid.h"
#include "platform/ui/QtText.h"
#include "searchmanager/MailWindow.h"
#include "searchmanager/SearchNode.h"
#include "searchmanager/results/LayoutDesignWindow.h"
#include "searchmanager/results/ResultsFrame.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/LayoutStore.h"
#include "tests/support/SearchManagerHarness.h"
#include "tools/service/SampleMail.h"

namespace corvinel::testing {
namespace {

using Strings = std::vector<std::string>;

// Checks the frame's Layout and Mail actions from end to end. A test queues dialog answers in ui_,
// triggers the action, then compares the requests service_ recorded with the state of the frame
// and its nodes. The order must be displayed and the answers queued before the trigger. Mail
// leaves on another thread, so WaitForMailThreads has to come before the requests are read. The
// helpers turn grids, layouts and message boxes into plain lists of texts that compare in one
// step.
class LayoutMailActionsTest : public SearchManagerTest {
 protected:
  void SetUp() override {
    SearchManagerTest::SetUp();
    store_.Install(*service_);
    service_->SetHandler("MAIL", tools::MailAnswer);
  }
  void TearDown() override {
    // A mail thread may still be talking to the service when a test ends, so it has to finish
    // before the base class takes the fixture down.
    WaitForMailThreads();
    SearchManagerTest::TearDown();
  }

  // Collects the search objects in the order of the tree's nodes. Nodes without an object are
  // skipped, so callers may dereference each entry. The pointers are borrowed and must not be
  // deleted.
  std::vector<TSearchNode*> NodeObjects() {
    std::vector<TSearchNode*> objects;
    for (ui::TTreeNode* node : Frame().tvSearches().Nodes())
      if (TSearchNode* object = TfraSearchManager::NodeObject(node)) objects.push_back(object);
    return objects;
  }
  static Strings GridCaptions(TfraSMResults& results) {
    Strings captions;
    const ui::TUiGridModel& grid = results.grdResults().Grid();
    // Columns in front of FirstLayoutColumn don't come from the layout. Leaving them out lines the
    // result up with LayoutCaptions: if FirstLayoutColumn were 2, grid column 2 would pair with
    // layout column 0.
    for (int c = results.FirstLayoutColumn; c < grid.ColCount(); ++c)
      captions.push_back(grid.Column(c).Caption);
    return captions;
  }
  static Strings LayoutCaptions(const TLayout& layout) {
    Strings captions;
    for (int i = 0; i < layout.Columns().Count(); ++i)
      captions.push_back(layout.Columns().Items(i)->Caption());
    return captions;
  }
  Strings Boxes() const {
    Strings texts;
    // The responder records dialogs as well as message boxes, so the kind is tested to keep only
    // the boxes' texts.
    for (const auto& m : ui_.Messages())
      if (m.Kind == ui::TUiMessage::TKind::Message) texts.push_back(m.Text);
    return texts;
  }

  TLayoutStore store_;
};

// Whatever the designer's result, every node's grid is built again on the client's current
// layout: a layout saved with OK, or the default one after Reset and Cancel.
TEST_F(LayoutMailActionsTest, EveryGridIsRebuiltAfterTheDesignerCloses) {
  // This layout sorts by Index.DocNo ascending, while the default one expected after Reset sorts
  // by Index.FiledDate descending. A grid left on the old layout therefore can't pass the second
  // case.
  const std::string own = LayoutText(
      {{"Index.DocNo", "Doc #", "", "", true}, {"Grantor.Full", "Grantor", "", "", true}},
      {{"Index.DocNo", "ASC"}}, {{"0", "0", "", "Image", "Index.ImageID"}});
  const struct {
    const char* name;
    std::function<int(TfrmLayoutDesign&, TfraLayoutDesign&)> play;
    Strings actions;        // what the designer sent after loading
    std::string direction;  // of the grids' default sort afterwards
    std::string sortName;   // the column sorted by
  } cases[] = {
      {"only Grantor shown, saved with OK",
       [](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
         f.butFieldsRemAll().click();
         const auto grantor = f.lstFieldsAvail().findItems("Grantor", Qt::MatchExactly);
         // An ASSERT can't be used here because the lambda returns a value. Leaving with mrCancel
         // skips the save, and the missing SAVELAYOUT then fails the comparison of actions below.
         if (grantor.size() != 1) return int(ui::mrCancel);
         f.lstFieldsAvail().setCurrentItem(grantor[0], QItemSelectionModel::ClearAndSelect);
         f.butFieldsAdd().click();
         f.butOK().click();
         return w.result();
       },
       {"SAVELAYOUT"},
       "ASC",
       "Index.DocNo"},
      {"Reset, then Cancel",
       [](TfrmLayoutDesign& w, TfraLayoutDesign& f) {
         // Reset reaches the service at once: a SAVELAYOUT and then a GETDEFAULTLAYOUT are
         // expected although the dialog is cancelled afterwards. Cancel therefore doesn't bring
         // the former layout back.
         f.butDefault().click();
         f.butCancel().click();
         return int(ui::mrCancel);
       },
       {"SAVELAYOUT", "GETDEFAULTLAYOUT"},
       "DESC",
       "Index.FiledDate"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes the stored layout, so it is put back before Display loads it. The requests
    // are cleared only after Display, which keeps its own loading out of the list checked below.
    store_.Set(own);
    Display("1001");
    ASSERT_EQ(LayoutCaptions(*Frame().Layout), (Strings{"Doc #", "Grantor"}));
    service_->ClearRequests();
    ui_.AnswerModal("frmLayoutDesign", [&](QDialog& d) {
      auto& w = static_cast<TfrmLayoutDesign&>(d);
      return c.play(w, w.fraLayoutDesign());
    });
    Frame().Action("actLayout")->trigger();

    Strings actions;
    for (const auto& r : service_->Requests()) actions.push_back(r.Action);
    // The list must hold something before front() and erase() touch it. When it is empty, the
    // texts of the message boxes are printed, as they may tell why the designer sent nothing.
    ASSERT_FALSE(actions.empty()) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(actions.front(), "GETDEFAULTLAYOUT");
    actions.erase(actions.begin());  // the designer's own load
    EXPECT_EQ(actions, c.actions);
    TLayout* current = Frame().Client()->Layout;
    // Pointers are compared, not contents: the frame, and below each node's results, must use the
    // very layout object the client holds now.
    EXPECT_EQ(Frame().Layout, current);
    // If no column is named sortName, this start value stays and the sort entry expected below
    // names a column far below zero, so the comparison fails instead of matching a real column by
    // chance.
    int sorted = -100;
    for (int i = 0; i < current->Columns().Count(); ++i)
      if (current->Columns().Items(i)->Name() == c.sortName) sorted = i;
    // Only the first case sorts ascending. The fields removed in the designer stay in the layout
    // behind Grantor with Visible "FALSE", so the grids can still sort by Index.DocNo although it
    // is hidden.
    if (c.direction == "ASC") {
      EXPECT_EQ(current->Columns().Items(0)->Caption(), "Grantor");
      for (int i = 1; i < current->Columns().Count(); ++i)
        EXPECT_EQ(current->Columns().Items(i)->Visible(), "FALSE");
    }
    const auto objects = NodeObjects();
    ASSERT_FALSE(objects.empty());
    for (TSearchNode* node : objects) {
      TfraSMResults& results = *node->Results;
      EXPECT_EQ(results.Layout, current);
      EXPECT_EQ(GridCaptions(results), LayoutCaptions(*current));
      EXPECT_EQ(results.SortDirection, c.direction);
      ASSERT_EQ(results.SortEntries.Count(), 1);
      // A sort entry counts grid columns, not layout columns. With the sort column at layout index
      // 1 and FirstLayoutColumn 2, for example, the entry would be "3=ASC".
      EXPECT_EQ(results.SortEntries[0],
                std::to_string(sorted + results.FirstLayoutColumn) + "=" + c.direction);
    }
  }
}

// The mail record carries the node's set, the tax page and the form's fields; the mail thread
// sends it and logs the service's usage event; the node keeps its set.
TEST_F(LayoutMailActionsTest, MailSendsTheSelectedNodesSetThroughTheMailThread) {
  // The setting has to be in place before Display, since the test needs the tax node that goes
  // with it.
  countySettings_ = "ShowTaxLink=TRUE\r\n";
  Display("1001");
  ASSERT_NE(Frame().TaxNode, nullptr);
  TfraSearchManager::NodeObject(Frame().TaxNode)->Results->HtmlText = "<p>Taxes paid</p>";
  ui::TTreeNode* selected = Frame().tvSearches().Selected();
  TSearchNode* node = TfraSearchManager::NodeObject(selected);
  ASSERT_NE(node, nullptr);
  TSearchSet* set = node->GetSearchSet();
  // This copy is taken before the mail borrows the set. Comparing it at the end shows that sending
  // neither changed nor emptied the node's set.
  const std::string setXml = set->ToXMLString();
  service_->ClearRequests();

  // The address question comes before the mail form, so its answer is queued as well. The form
  // then shows the address in its title.
  ui_.Answer(ui::kInputBoxName, ui::mrOK, "examiner@acme.example");
  ui_.AnswerModal("frmSMeMail", [&](QDialog& d) {
    auto& form = static_cast<TfrmSMeMail&>(d);
    GrabDialog(form, "mail-form");
    EXPECT_EQ(ui::FromQString(form.windowTitle()), "From: examiner@acme.example");
    EXPECT_TRUE(form.chkImages().isChecked());
    EXPECT_TRUE(form.chkSelected().isChecked());
    form.edtTo().setText("closer@example.com");
    form.edtSubject().setText("Order 1001 results");
    form.chkImages().setChecked(false);
    form.memBody().setPlainText("The searches you asked for.");
    form.btnSend().click();
    return d.result();
  });
  Frame().Action("actMail")->trigger();
  WaitForMailThreads();

  TMailResults expected;
  expected.From() = "examiner@acme.example";
  expected.MailTo() = "closer@example.com";
  expected.Subject() = "Order 1001 results";
  expected.Body() = "The searches you asked for.";
  // A ticked box is written as "-1" and an unticked one as "0". The form opens with both ticked
  // and only chkImages was cleared, hence "0" here and "-1" for SelectedOnly.
  expected.IncludeImages() = "0";
  expected.SelectedOnly() = "-1";
  expected.TaxInfo() = "<p>Taxes paid</p>";
  std::string expectedXml;
  {
    // The set is lent to the expected record just long enough to write the XML. The braces end the
    // loan before the set is read again below.
    TSearchSetLoan loan(expected, *set);
    expectedXml = expected.ToXMLString();
  }
  const auto mails = Requests("MAIL");
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].Body, expectedXml);
  EXPECT_EQ(mails[0].Param("OrderID"), "");  // the mail thread's client has no order

  int selectedCount = 0;
  for (int i = 0; i < set->Indexes().Count(); ++i)
    selectedCount += set->Indexes().Items(i)->Selected;
  // Other events may be logged too, so one match is enough. The wording follows the count: 1 gives
  // "1 document", while 0 or 3 give "0 documents" and "3 documents".
  bool logged = false;
  for (const auto& r : Requests("LOGEVENTS")) {
    TEvents events;
    events.FromXMLString(r.Body);
    for (int i = 0; i < events.Count(); ++i)
      logged |=
          events.Items(i)->Action() == "EMAIL" &&
          events.Items(i)->Description() == std::to_string(selectedCount) +
                                                (selectedCount == 1 ? " document" : " documents") +
                                                " mailed to closer@example.com";
  }
  EXPECT_TRUE(logged);
  // The node's set is whole and still its own.
  EXPECT_EQ(node->GetSearchSet(), set);
  EXPECT_EQ(set->ToXMLString(), setXml);
  // The reply address was kept for the next mail, which asks no more.
  EXPECT_EQ(sys::TIniFile(TfrmSMeMail::ReplyAddressFile()).ReadString("Email", "From", ""),
            "examiner@acme.example");
  EXPECT_EQ(TfrmSMeMail::ReplyAddressFile(),
            sys::MapWindowsPath("C:\\Program Files\\velmor\\SMS.ini"));
  // Only the form is scripted this time, with no answer for the address question. Pending() at
  // zero proves that the form did open.
  ui_.AnswerModal("frmSMeMail", [](QDialog&) { return int(ui::mrCancel); });
  Frame().Action("actMail")->trigger();
  EXPECT_EQ(ui_.Pending(), 0u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LayoutMailActionsTest, MailFormEdgeCases) {
  const struct {
    const char* name;
    const char* storedFrom;  // nullptr: no reply-address file
    std::function<void(TScriptedGuiResponder&)> script;
    size_t mails;
    // Compared only when the case expects a mail; the other cases leave them empty.
    std::string includeImages, selectedOnly;
    std::string fromAfter;
    Strings boxes;
  } cases[] = {
      {"both boxes unticked",
       "me@acme.example",
       [](TScriptedGuiResponder& ui) {
         ui.AnswerModal("frmSMeMail", [](QDialog& d) {
           auto& form = static_cast<TfrmSMeMail&>(d);
           form.edtTo().setText("a@b.example");
           form.chkImages().setChecked(false);
           form.chkSelected().setChecked(false);
           form.btnSend().click();
           return d.result();
         });
       },
       1,
       "0",
       "0",
       "me@acme.example",
       {}},
      {"an empty From address is kept and asked for next time",
       "me@acme.example",
       [](TScriptedGuiResponder& ui) {
         ui.AnswerModal("frmSMeMail", [&ui](QDialog& d) {
           auto& form = static_cast<TfrmSMeMail&>(d);
           // Queued from inside the dialog because the question is raised by the menu action on
           // the next line, not by opening the form.
           ui.Answer(ui::kInputBoxName, ui::mrOK, "");
           form.SetFromAddress1().trigger();
           EXPECT_EQ(form.FromAddress, "");
           return int(ui::mrCancel);
         });
       },
       0,
       "",
       "",
       "",
       {}},
      {"no reply address, question cancelled: no form, no mail",
       nullptr,
       [](TScriptedGuiResponder& ui) {
         ui.Answer(ui::kInputBoxName, ui::mrOK, "");  // an empty answer asks again
         ui.Answer(ui::kInputBoxName, ui::mrCancel);
       },
       0,
       "",
       "",
       "",
       {}},
      {"the server fails: the mail thread shows why",
       "me@acme.example",
       [this](TScriptedGuiResponder& ui) {
         // A failed request is still recorded by the service, so this case counts one mail. The
         // box shows the service's text followed by the action's name in brackets.
         service_->SetFailure("MAIL", tools::ParseFailRule("status:500:Mail service down"));
         ui.AnswerModal("frmSMeMail", [](QDialog& d) {
           auto& form = static_cast<TfrmSMeMail&>(d);
           form.edtTo().setText("a@b.example");
           form.btnSend().click();
           return d.result();
         });
       },
       1,
       "-1",
       "-1",
       "me@acme.example",
       {"Mail service down (MAIL)"}},
  };
  Display("1001");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = TfrmSMeMail::ReplyAddressFile();
    // The form of the previous case wrote its address back, so the file is removed to let each
    // case start from its own storedFrom.
    std::filesystem::remove(file);
    if (c.storedFrom) {
      std::filesystem::create_directories(file.parent_path());
      sys::TIniFile(file).WriteString("Email", "From", c.storedFrom);
    }
    ui_.Clear();
    service_->ClearRequests();
    c.script(ui_);
    Frame().Action("actMail")->trigger();
    WaitForMailThreads();
    // The rule may be lifted only after the wait, or the mail thread could send its request when
    // the failure is already gone.
    service_->ClearFailures();
    EXPECT_EQ(ui_.Pending(), 0u);
    const auto mails = Requests("MAIL");
    ASSERT_EQ(mails.size(), c.mails);
    if (c.mails) {
      TMailResults sent;
      sent.FromXMLString(mails[0].Body);
      EXPECT_EQ(sent.IncludeImages(), c.includeImages);
      EXPECT_EQ(sent.SelectedOnly(), c.selectedOnly);
      // Each case that expects a mail also stores an address, so storedFrom is not null here.
      EXPECT_EQ(sent.From(), c.storedFrom);
    }
    // The form writes the reply address back when it goes, even an empty one.
    EXPECT_EQ(sys::TIniFile(file).ReadString("Email", "From", "(none)"), c.fromAfter);
    EXPECT_EQ(Boxes(), c.boxes);
  }
}

// The sanctions screenings' pages go into PatriotInfo, each screening that has one, in tree
// order; without a tax node TaxInfo stays empty.
TEST_F(LayoutMailActionsTest, PatriotInfoCarriesEveryScreeningsPage) {
  Display("1001");
  const auto file = TfrmSMeMail::ReplyAddressFile();
  std::filesystem::create_directories(file.parent_path());
  sys::TIniFile(file).WriteString("Email", "From", "me@acme.example");
  ui::TTreeNode* searched = Frame().tvSearches().Selected();
  ASSERT_NE(searched, nullptr);
  Frame().PatriotNode = Frame().tvSearches().AddRoot("Patriot");
  // The empty page in the middle shows that a screening without a page adds no separator: three
  // screenings give two pages with a single <hr> between them.
  for (const char* page : {"<p>SMITH: no match</p>", "", "<p>JONES: no match</p>"}) {
    ui::TTreeNode* child = Frame().tvSearches().AddChild(Frame().PatriotNode, "screening");
    auto* object = new TSearchNode(Frame(), child, &Frame().panRight());
    child->Data = object;
    object->Results->HtmlText = page;
  }
  // The mail takes the set of the selected node, so the searched node is selected again after the
  // tree has been extended.
  Frame().tvSearches().SetSelected(searched);
  service_->ClearRequests();
  ui_.AnswerModal("frmSMeMail", [](QDialog& d) {
    auto& form = static_cast<TfrmSMeMail&>(d);
    form.edtTo().setText("a@b.example");
    form.btnSend().click();
    return d.result();
  });
  Frame().Action("actMail")->trigger();
  WaitForMailThreads();
  const auto mails = Requests("MAIL");
  ASSERT_EQ(mails.size(), 1u);
  TMailResults sent;
  sent.FromXMLString(mails[0].Body);
  EXPECT_EQ(sent.PatriotInfo(), "<p>SMITH: no match</p><hr><p>JONES: no match</p>");
  EXPECT_EQ(sent.TaxInfo(), "");
}

// A body typed over several lines keeps its breaks on the wire: the editor's LF becomes the
// record's CR LF, which the writer marks rather than drops.
TEST_F(LayoutMailActionsTest, MailBodyTypedOnSeveralLinesKeepsItsLineBreaks) {
  Display("1001");
  const auto file = TfrmSMeMail::ReplyAddressFile();
  std::filesystem::create_directories(file.parent_path());
  sys::TIniFile(file).WriteString("Email", "From", "me@acme.example");
  service_->ClearRequests();
  ui_.AnswerModal("frmSMeMail", [](QDialog& d) {
    auto& form = static_cast<TfrmSMeMail&>(d);
    // Real key strokes are used so that the editor makes the line breaks itself, as it does for a
    // user.
    QTest::keyClicks(&form.edtTo(), "a@b.example");
    QTest::keyClicks(&form.memBody(), "Two searches attached.");
    QTest::keyClick(&form.memBody(), Qt::Key_Return);
    QTest::keyClick(&form.memBody(), Qt::Key_Return);
    QTest::keyClicks(&form.memBody(), "Call me.");
    QTest::mouseClick(&form.btnSend(), Qt::LeftButton);
    return d.result();
  });
  Frame().Action("actMail")->trigger();
  WaitForMailThreads();
  const auto mails = Requests("MAIL");
  ASSERT_EQ(mails.size(), 1u);
  // Each break appears as one "!**!" in the XML, so the two Return keys give two marks in a row.
  // Reading the record back must turn them into two CR LF pairs.
  EXPECT_NE(mails[0].Body.find("Body=\"Two searches attached.!**!!**!Call me.\""),
            std::string::npos)
      << mails[0].Body.substr(0, 400);
  TMailResults sent;
  sent.FromXMLString(mails[0].Body);
  EXPECT_EQ(sent.Body(), "Two searches attached.\r\n\r\nCall me.");
}

// The reply-address file lies in "velmor" under the Program Files folder the registry names,
// or under "C:\Program Files\" when the value is missing or too short to be a folder.
TEST_F(LayoutMailActionsTest, ReplyAddressFileFollowsTheProgramFilesFolder) {
  // A value with or without a final backslash gives the same folder. "D:\Apps\", at 8 characters,
  // counts as too short and falls back to the default, while the 16 characters of
  // "D:\Apps\Programs" are accepted.
  const struct {
    const char* value;  // nullptr: none
    std::string folder;
  } cases[] = {
      {nullptr, "C:\\Program Files\\velmor\\"},
      {"D:\\Apps\\Programs", "D:\\Apps\\Programs\\velmor\\"},
      {"D:\\Apps\\Programs\\", "D:\\Apps\\Programs\\velmor\\"},
      {"D:\\Apps\\", "C:\\Program Files\\velmor\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(none)");
    sys::TRegistry registry(sys::TRootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", true));
    // The cases share one registry, so each sets or deletes the value itself and nothing is left
    // over from the case before.
    if (c.value) registry.WriteString("ProgramFilesDir", c.value);
    else registry.DeleteValue("ProgramFilesDir");
    EXPECT_EQ(TfrmSMeMail::GetProgramFilesPath(), c.folder);
    EXPECT_EQ(TfrmSMeMail::ReplyAddressFile(), sys::MapWindowsPath(c.folder + "SMS.ini"));
  }
}

}  // namespace
}  // namespace corvinel::testing
