// The criteria editor's "Validate" road against the sample service in this process: each kind of
// answer opens the right dialog with the right buttons and message, the chosen land is written
// into the land page, the failure dialog's choices decide whether the land counts as validated,
// Search on the Land page closes only with a validated land, and Cancel keeps the caller's
// criteria whatever the validation wrote into the editor.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/system/System.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/criteria/CriteriaFrame.h"
#include "searchmanager/criteria/LandFrame.h"
#include "searchmanager/criteria/LandSelectWindow.h"
#include "searchmanager/criteria/SearchWindow.h"
#include "searchmanager/criteria/UberControl.h"
#include "searchmanager/criteria/VLMainWindow.h"
#include "searchmanager/criteria/ValidateFailSelectWindow.h"
#include "searchmanager/criteria/tests/SampleCounty.h"
#include "tests/support/GrabDialog.h"
#include "tests/support/ScriptedGuiResponder.h"
#include "tools/service/SamplePlant.h"
#include "tools/service/SampleValidation.h"
#include "tools/service/Service.h"

namespace corvinel {
namespace {

// Field types of the sample county's "Subdivision" page.
enum : uint8_t {
  // The codes must stay equal to the types the land page gives its fields, because Field looks a
  // field up by this number alone.
  kUnit = 0,
  kLot = 1,
  kBlock = 3,
  kAddition = 5,
  kSubdivision = 6,
  kPlatType = 7,
  kPlatBook = 8,
  kPlatPage = 9,
  kPID = 11,
  kComment = 12
};

// Reads the first tab of the land page only. A missing field or control yields "<no field>"
// instead of an empty string, so a test that expects "" fails when the field is not there at all.
std::string Field(const TfraCriteria& f, uint8_t type) {
  const TLF* field = f.fraLand->FindField(*f.fraLand->Tabs.at(0), type);
  return field && field->Control ? field->Control->Text() : "<no field>";
}

// What "Validation Failure" showed.
struct TFailure {
  // Stays false unless the dialog was really opened, which keeps an absent dialog apart from one
  // with an empty message.
  bool shown = false;
  std::string message;
  bool viewInfo = false;
};

// Each test builds criteria, queues answers for the dialogs it expects, and then runs the real
// editor through Edit. Answers must be queued before the click that opens their dialog, since a
// modal dialog does not return until it has a result. Checking that Pending() is 0 afterwards
// proves that each queued dialog did open.
class ValidateRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    layout_ = client_.GetLFOptions();
    known_ = plant_.Records().Items(0)->Lands().Items(0);
  }

  // A land search for the first land of the plant, as far as Fill takes it.
  std::unique_ptr<TCriteria> LandCriteria(const std::function<void(TLand&)>& Fill) {
    // The one index and one land are created here because tests later read Items(0) of both. Fill
    // runs last, so it can also replace the land type.
    auto criteria = std::make_unique<TCriteria>();
    criteria->SearchType() = "LEGAL";
    criteria->DisplayOptions().SearchByLand() = "TRUE";
    criteria->DisplayOptions().SearchByName() = "TRUE";
    TLand& land = *criteria->Indexes().NewItem()->Lands().NewItem();
    land.LandType() = "0";
    Fill(land);
    return criteria;
  }
  // Subdivision and block only: several lands of the plant fit.
  std::unique_ptr<TCriteria> BlockCriteria() {
    // The lot is left out on purpose: with it the search would narrow to one land and "Multiple
    // Validation Hits" would not open.
    return LandCriteria([this](TLand& l) {
      l.Subdivision() = known_->Subdivision();
      l.Blocks() = known_->Blocks();
    });
  }
  // Subdivision, block and lot together single out one land. The PID is not copied, so a PID seen
  // after validation must have come from the service.
  void WholeKnownLand(TLand& land) const {
    land.Subdivision() = known_->Subdivision();
    land.Blocks() = known_->Blocks();
    land.Lots() = known_->Lots();
  }

  // Runs Action inside the open editor and uses its return value as the dialog's result. The
  // return value is that of ShowSearch: true when the search was accepted, false when it was
  // cancelled.
  bool Edit(TCriteria& Criteria, const std::function<int(TfrmSearch&, TfraCriteria&)>& Action) {
    TfrmSearch dialog;
    script_.AnswerModal("frmSearch", [&](QDialog& d) {
      auto& form = static_cast<TfrmSearch&>(d);
      return Action(form, form.fraCriteria());
    });
    return dialog.ShowSearch(Criteria, layout_.get(), client_);
  }

  // "Validation Failure" answered with Button; what it showed goes to Seen.
  void AnswerFailure(const char* Button, TFailure& Seen) {
    // The handler runs after this method has returned, so Seen must live until the dialog has been
    // answered. Button is the object name of a button, not its caption.
    script_.AnswerModal("ValidateFailSelect", [Button, &Seen](QDialog& d) {
      auto& fail = static_cast<TValidateFailSelect&>(d);
      Seen.shown = true;
      Seen.message = fail.memValidationMessage().toPlainText().toStdString();
      Seen.viewInfo = fail.btnViewInfo().isEnabled();
      QPushButton* button = d.findChild<QPushButton*>(Button);
      button->click();
      // click() runs the button's slots before it returns, so result() already holds the choice.
      // Rejected is 0 in Qt and is passed on as mrCancel, while other results go through
      // unchanged.
      return d.result() == QDialog::Rejected ? int(ui::mrCancel) : d.result();
    });
  }

  // The service answers VALIDATELAND as the sample does, changed by Change.
  void ChangeAnswers(std::function<void(TValidationSearchSet&)> Change) {
    // Starts from the sample's true answer to the same request and changes only what the test is
    // about, so the rest of the answer stays consistent. Change is copied into the handler because
    // the handler outlives this call. It stays installed until another one replaces it.
    service_.SetHandler("VALIDATELAND", [this, Change](const tools::TServiceRequest& r) {
      TValidationSearchSet set;
      set.FromXMLString(tools::ValidateLandAnswer(plant_.Records(), r.Body));
      Change(set);
      return tools::TServiceAnswer{200, "", set.ToXMLString()};
    });
  }

  // The result is cleared first, so 0 afterwards means that Search left the editor open, and
  // another value means that it closed.
  static int PressSearch(TfrmSearch& dialog) {
    dialog.setResult(0);
    dialog.btnOK->click();
    return dialog.result();
  }

  // The messages shown (the dialogs carry no text).
  std::vector<std::string> Shown() const {
    // The order is kept and nothing but empty texts is dropped, so comparing with a full list also
    // rules out extra messages.
    std::vector<std::string> shown;
    for (const std::string& text : script_.Texts())
      if (!text.empty()) shown.push_back(text);
    return shown;
  }

  // Counts requests at the service, which shows whether a validation was really sent and not just
  // whether the editor's flag changed.
  int Validations() const { return county_.Asked("VALIDATELAND"); }

  // Declaration order matters here. Members are destroyed in reverse, so the responder outlives
  // installed_, which refers to it, and county_ must come before the two references taken from it.
  testing::TScriptedGuiResponder script_;
  ui::TScopedUi installed_{script_};
  testing::TSampleCounty county_{"validate-road"};
  tools::TService& service_ = *county_.Service;
  TSearchManagerClient& client_ = county_.Client;
  std::unique_ptr<TLFOptions> layout_;
  const tools::TSamplePlant plant_;
  // Points into plant_, which owns the land, and is set in SetUp. Expected values are read from
  // it, so the service must answer from the same sample lands.
  const TLand* known_ = nullptr;
};

TEST_F(ValidateRoadTest, TheButtonIsShownExactlyWhenTheCountyValidates) {
  auto criteria = LandCriteria([](TLand&) {});
  for (const char* setting : {"TRUE", "FALSE"}) {
    SCOPED_TRACE(setting);
    client_.GetSettings().SetValues("LandValidationActive", setting);
    // For "TRUE" these start values are the opposite of what is expected, so the check fails if
    // the editor never ran.
    bool hidden = true, active = false;
    Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      // isHidden() reports an explicit hide of the button itself, whereas isVisible() would also
      // depend on its parents being shown.
      hidden = f.btnValidateLand->isHidden();
      active = d.LandValidationActive;
      return int(ui::mrCancel);
    });
    EXPECT_EQ(hidden, std::string(setting) == "FALSE");
    EXPECT_EQ(active, std::string(setting) == "TRUE");
  }
}

// One plant land fits: no dialog; only the confirmed fields take the service's values.
TEST_F(ValidateRoadTest, ASingleMatchFillsTheConfirmedFieldsWithoutADialog) {
  auto criteria = LandCriteria([this](TLand& l) {
    WholeKnownLand(l);
    l.Units() = "TYPED UNIT";
    l.LandComment() = "TYPED COMMENT";
  });
  // With an empty PID the comparison below would hold even if validation had filled in nothing.
  ASSERT_FALSE(known_->PID().empty());
  ASSERT_TRUE(Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
    EXPECT_EQ(Field(f, kPID), "");
    // Cleared by hand so that the true checked below can only come from the click.
    f.LandValidated = false;
    f.btnValidateLand->click();
    EXPECT_TRUE(f.LandValidated);
    EXPECT_EQ(Field(f, kPID), known_->PID());
    EXPECT_EQ(Field(f, kAddition), known_->Addition());
    EXPECT_EQ(Field(f, kPlatType), known_->PlatBookType());
    EXPECT_EQ(Field(f, kPlatBook), known_->PlatBookNo());
    EXPECT_EQ(Field(f, kPlatPage), known_->PlatPageNo());
    // Not confirmed by the service: left as typed.
    EXPECT_EQ(Field(f, kUnit), "TYPED UNIT");
    EXPECT_EQ(Field(f, kComment), "TYPED COMMENT");
    EXPECT_EQ(script_.MessageCount(), 0u) << "no dialog and no message";
    testing::GrabDialog(d, "criteria-validated-land");
    return PressSearch(d);  // validates again and closes
  }));
  // One request comes from the Validate button and one from Search, so Search asks again even
  // though the land already counts as validated.
  EXPECT_EQ(Validations(), 2);
  // Depth 0 means that each busy cursor was taken back, and the count shows that it was used at
  // least once per validation.
  EXPECT_EQ(script_.BusyDepth(), 0);
  EXPECT_GE(script_.BusyCount(), 2);
  // Read from the caller's criteria, not the editor, to show that an accepted search hands over
  // both the service's PID and the typed unit.
  const TLand& sent = *criteria->Indexes().Items(0)->Lands().Items(0);
  EXPECT_EQ(sent.PID(), known_->PID());
  EXPECT_EQ(sent.Units(), "TYPED UNIT");
}

// Subdivision and block fit several lands: the examiner picks one in "Multiple Validation Hits".
TEST_F(ValidateRoadTest, DuplicatesAskForALandAndWriteThePickedOne) {
  // Both cases can share these criteria because each run ends in mrCancel, which leaves the
  // caller's copy as it was.
  auto criteria = BlockCriteria();
  struct Case {
    const char* name;
    bool cancel;
    bool validated;
  } cases[] = {{"picked", false, true}, {"cancelled", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFailure failure;
    std::vector<std::string> headers;
    std::string pickedPID;
    Edit(*criteria, [&](TfrmSearch&, TfraCriteria& f) {
      script_.AnswerModal("LandSelect", [&](QDialog& d) {
        auto& select = static_cast<TLandSelect&>(d);
        QTableWidget& list = select.lvMain();
        for (int col = 0; col < list.columnCount(); ++col)
          headers.push_back(list.horizontalHeaderItem(col)->text().toStdString());
        // The last row is picked so that an editor which took the first land whatever the choice
        // would write the wrong PID and fail.
        const int last = list.rowCount() - 1;
        list.selectRow(last);
        pickedPID = list.item(last, 0)->text().toStdString();
        d.findChild<QPushButton*>(c.cancel ? "btnCancel" : "btnOK")->click();
        return c.cancel ? int(ui::mrCancel) : int(ui::mrOK);
      });
      // Cancelling the choice of a land counts as a failed validation, so a second dialog follows
      // and needs its answer queued before the click.
      if (c.cancel) AnswerFailure("Button1", failure);
      f.btnValidateLand->click();
      EXPECT_EQ(f.LandValidated, c.validated);
      EXPECT_EQ(Field(f, kPID), c.validated ? pickedPID : "");
      return int(ui::mrCancel);
    });
    EXPECT_EQ(headers, std::vector<std::string>{"PID"});
    // Guards the PID comparison in the editor, which would also pass if both sides were empty.
    EXPECT_FALSE(pickedPID.empty());
    EXPECT_EQ(failure.shown, c.cancel);
    if (c.cancel) {
      EXPECT_NE(failure.message.find("lands of the county fit"), std::string::npos)
          << failure.message;
      // The lands that fit came back with the answer, so there is something to view although none
      // was chosen.
      EXPECT_TRUE(failure.viewInfo);
    }
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(script_.BusyDepth(), 0);
  }
}

// The problem message is read at the picked land's position; a position past the messages'
// end has none, so the picked land is taken.
TEST_F(ValidateRoadTest, AProblemAtThePickedPositionKeepsTheLandFailed) {
  ChangeAnswers([](TValidationSearchSet& set) {
    // Deletes from the end until one message is left: with three, index 2 goes first, then index
    // 1, and index 0 stays. The first row then meets a message at its own position, and the last
    // row finds none. The blanks around the text check that it is trimmed for display.
    TProblemMessages& problems = set.ProblemMessages();
    while (problems.Count() > 1) problems.Delete(problems.Count() - 1);
    problems.Items(0)->ProblemMessage = "  The lot was replatted.  ";
  });
  auto criteria = BlockCriteria();
  struct Case {
    const char* name;
    bool pickFirst;
    bool failed;
  } cases[] = {{"problem at the position", true, true}, {"past the messages", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFailure failure;
    Edit(*criteria, [&](TfrmSearch&, TfraCriteria& f) {
      script_.AnswerModal("LandSelect", [&](QDialog& d) {
        QTableWidget& list = static_cast<TLandSelect&>(d).lvMain();
        list.selectRow(c.pickFirst ? 0 : list.rowCount() - 1);
        d.findChild<QPushButton*>("btnOK")->click();
        return int(ui::mrOK);
      });
      if (c.failed) AnswerFailure("Button1", failure);
      f.btnValidateLand->click();
      EXPECT_EQ(f.LandValidated, !c.failed);
      // A land with a problem must not be written into the page, so the PID is empty in exactly
      // the failing case.
      EXPECT_EQ(Field(f, kPID).empty(), c.failed);
      return int(ui::mrCancel);
    });
    EXPECT_EQ(failure.shown, c.failed);
    if (c.failed) {
      EXPECT_EQ(failure.message, "The lot was replatted.");
    }
    EXPECT_EQ(script_.Pending(), 0u);
  }
}

// The answers that fail: the failure dialog's message and whether View Info is offered.
TEST_F(ValidateRoadTest, EachFailingAnswerShowsItsMessage) {
  struct Case {
    const char* name;
    std::function<void(TLand&)> land;
    std::function<void(TValidationSearchSet&)> change;
    std::string message;
    bool viewInfo;
  };
  const std::string subdivision = known_->Subdivision();
  // A null change keeps the sample's own answer. The lambdas that use subdivision hold it by
  // reference, so it must outlive this table.
  std::vector<Case> cases = {
      {"single match problem",
       [&](TLand& l) {
         l.Subdivision() = subdivision;
         l.Lots() = "999";
       },
       nullptr, "LOT 999 " + subdivision + " is not a land of the plat of " + subdivision + ".",
       true},
      {"no match", [](TLand& l) { l.Subdivision() = "NO SUCH PLACE"; }, nullptr,
       "No land of the county fits NO SUCH PLACE.", false},
      {"no match without a message", [](TLand& l) { l.Subdivision() = "NO SUCH PLACE"; },
       [](TValidationSearchSet& s) { s.ValidationMessage() = "   "; },
       "Land information not found.", false},
      {"error message", [](TLand& l) { l.Lots() = "5"; }, nullptr,
       "The criteria hold no subdivision or PID to validate.", false},
      // An error outweighs the service's claim of a single match.
      {"error with a single match", [this](TLand& l) { WholeKnownLand(l); },
       [](TValidationSearchSet& s) { s.ErrMessage() = "  The plant is closed.  "; },
       "The plant is closed.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A changed handler would carry over into the next case. For example, "error message" follows
    // a case that blanks the message, so the sample's handlers are installed again before it runs.
    if (c.change) ChangeAnswers(c.change);
    else tools::InstallSampleMode(service_, county_.Root, {});
    auto criteria = LandCriteria(c.land);
    TFailure failure;
    AnswerFailure("Button1", failure);
    Edit(*criteria, [&](TfrmSearch&, TfraCriteria& f) {
      f.btnValidateLand->click();
      EXPECT_FALSE(f.LandValidated);
      // Matters most for the last case, where the service did find the land: the error must keep
      // its values out of the page.
      EXPECT_EQ(Field(f, kPID), "");
      return int(ui::mrCancel);
    });
    EXPECT_TRUE(failure.shown);
    EXPECT_EQ(failure.message, c.message);
    EXPECT_EQ(failure.viewInfo, c.viewInfo);
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(script_.BusyDepth(), 0);
  }
}

// Search on the Land page validates first; the failure dialog's choice decides.
TEST_F(ValidateRoadTest, SearchClosesOnlyWithAValidatedLandOrContinue) {
  const std::string subdivision = known_->Subdivision();
  // Lot 999 is not in the plat, so each case reaches the failure dialog and only the button
  // differs. btnOK goes on with the land as typed, Button1 returns to the editor, btnLocates
  // replaces the subdivision, and btnViewInfo opens the viewer first.
  struct Case {
    const char* button;
    bool closes;
    const char* subdivisionAfter;  // null: as typed
    bool viewed;
  } cases[] = {
      {"btnOK", true, nullptr, false},
      {"Button1", false, nullptr, false},
      {"btnLocates", false, "LOCATES", false},
      {"btnViewInfo", false, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto criteria = LandCriteria([&](TLand& l) {
      l.Subdivision() = subdivision;
      l.Lots() = "999";
    });
    // The whole XML is kept so that a change to any field it carries shows up, not only one to the
    // land fields.
    const std::string before = criteria->ToXMLString();
    TFailure failure;
    std::string records;
    AnswerFailure(c.button, failure);
    // The viewer is a second modal dialog, opened from the failure dialog's choice, so it needs an
    // answer of its own.
    if (c.viewed)
      script_.AnswerModal("frmVLMain", [&](QDialog& d) {
        records = static_cast<TfrmVLMain&>(d).lblRecords().text().toStdString();
        return int(ui::mrOK);
      });
    std::string subdivisionAfter;
    bool validated = true;
    const bool ok = Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
      const int result = PressSearch(d);
      subdivisionAfter = Field(f, kSubdivision);
      validated = f.LandValidated;
      // A result of 0 means that Search kept the editor open, but the scripted dialog still has to
      // end, so it is then cancelled.
      return result ? result : int(ui::mrCancel);
    });
    EXPECT_TRUE(failure.shown);
    EXPECT_EQ(ok, c.closes);
    // Continuing past the failure marks the land as validated, while each choice that keeps the
    // editor open leaves it unvalidated.
    EXPECT_EQ(validated, c.closes);
    EXPECT_EQ(subdivisionAfter, c.subdivisionAfter ? c.subdivisionAfter : subdivision);
    if (c.viewed) {
      EXPECT_NE(records.find("1 of "), std::string::npos) << records;
    }
    if (c.closes) {
      EXPECT_EQ(criteria->SearchType(), "LEGAL");
      EXPECT_EQ(criteria->Indexes().Items(0)->Lands().Items(0)->Lots(), "999");
    } else {
      // Holds for btnLocates too, where "LOCATES" was written into the editor's page but must not
      // reach the caller.
      EXPECT_EQ(criteria->ToXMLString(), before);
    }
    EXPECT_EQ(script_.Pending(), 0u);
    EXPECT_EQ(script_.BusyDepth(), 0);
  }
}

// A lot without a subdivision fails validation, and no failure dialog is scripted here. Closing
// with no request sent therefore shows that Search looked at the current page and not at the land
// left in the criteria.
TEST_F(ValidateRoadTest, SearchOnAnotherPageDoesNotValidate) {
  auto criteria = LandCriteria([](TLand& l) { l.Lots() = "5"; });
  ASSERT_TRUE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    f.ShowTab(f.tsName);
    f.memNames->setPlainText("JONES");
    return PressSearch(d);
  }));
  EXPECT_EQ(Validations(), 0);
  // The criteria started as "LEGAL", so the search type follows the page from which Search was
  // pressed.
  EXPECT_EQ(criteria->SearchType(), "NAME");
}

// View Info with nothing to view is refused with the editor's error display; the editor stays.
TEST_F(ValidateRoadTest, ViewInfoWithoutValidationDataIsAnErrorAndTheEditorStays) {
  auto criteria = LandCriteria([](TLand& l) { l.Subdivision() = "NO SUCH PLACE"; });
  script_.AnswerModal("ValidateFailSelect", [](QDialog& d) {
    auto& fail = static_cast<TValidateFailSelect&>(d);
    EXPECT_FALSE(fail.btnViewInfo().isEnabled());
    // click() does nothing on a disabled button, so the slot is called directly with that button
    // as its sender.
    fail.btnOKClick(&fail.btnViewInfo());  // as if it were offered
    return int(ui::mrYes);
  });
  // Starts at -1 because 0 is the expected value and must come from PressSearch.
  int result = -1;
  bool validated = true;
  EXPECT_FALSE(Edit(*criteria, [&](TfrmSearch& d, TfraCriteria& f) {
    result = PressSearch(d);
    validated = f.LandValidated;
    return int(ui::mrCancel);
  }));
  EXPECT_EQ(result, 0) << "the editor stays open";
  EXPECT_FALSE(validated);
  EXPECT_EQ(Shown(), std::vector<std::string>{"No validation data is available for review."});
  EXPECT_EQ(script_.BusyDepth(), 0);
  EXPECT_EQ(script_.Pending(), 0u);
}

// A service that cannot be reached: the client's failure is shown, the cursor comes back.
TEST_F(ValidateRoadTest, AFailingServiceLeavesTheEditorOpen) {
  auto criteria = LandCriteria([this](TLand& l) { WholeKnownLand(l); });
  int result = -1;
  Edit(*criteria, [&](TfrmSearch& d, TfraCriteria&) {
    // Stopped only once the editor is open, so that the validation request is what fails and not
    // the loading of the layout or the opening of the editor.
    service_.Stop();
    result = PressSearch(d);
    return int(ui::mrCancel);
  });
  EXPECT_EQ(result, 0);
  const std::vector<std::string> shown = Shown();
  // Exactly one message is required, but its wording is left open because it comes from the
  // client.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_FALSE(shown[0].empty());
  EXPECT_EQ(script_.BusyDepth(), 0);
}

// Follows one successful validation through the log, from the line that enters the click handler
// to the line that leaves it.
TEST_F(ValidateRoadTest, ValidateWritesItsLogLines) {
  // The temporary stream is closed at the end of this statement, so the setting is on disk before
  // the editor runs.
  std::ofstream(sys::WindowsFolder() / "corvnl.ini") << "[CORVINEL]\r\nIsInDebug=True\r\n";
  auto criteria = LandCriteria([this](TLand& l) { WholeKnownLand(l); });
  Edit(*criteria, [](TfrmSearch&, TfraCriteria& f) {
    f.btnValidateLand->click();
    return int(ui::mrCancel);
  });
  std::ifstream in(sys::MapWindowsPath("C:\\Program Files\\Velmor\\logs\\SearchManagerThick.log"));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // getline splits at the line feed only, so the carriage return of a Windows line end would
    // otherwise stay and break the exact comparisons.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The answer's XML runs over several lines of its own.
    const size_t colon = line.find(": ");
    // Cuts the prefix up to the first ": ", so "prefix: LandValidationActive = TRUE" becomes
    // "LandValidationActive = TRUE". A line without that separator is kept whole.
    const std::string message = colon == std::string::npos ? line : line.substr(colon + 2);
    // Once set, it stays set to the end of the file. Earlier lines are skipped, and the leaving
    // line must be the very last one logged.
    inside = inside || message == "Entering TfraCriteria.btnValidateLandClick";
    if (inside) lines.push_back(message);
  }
  // Stops the test here if lines are missing, because the checks below index the second line and
  // the last but one.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "LandValidationActive = TRUE");
  EXPECT_EQ(lines.back(), "Leaving TfraCriteria.btnValidateLandClick");
  const auto answer = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("<ValidationSearchSet") != std::string::npos;
  });
  EXPECT_NE(answer, lines.end());
  // rfind with position 0 matches only at the start, so this is a prefix test and the line may go
  // on after "TRUE".
  EXPECT_EQ(
      lines[lines.size() - 2].rfind("ValidationType = SINGLEMATCH, IsLandValidated = TRUE", 0), 0u)
      << lines[lines.size() - 2];
}

// Validation writes the service's land into the editor's copy only.
TEST_F(ValidateRoadTest, CancelAfterAValidationLeavesTheCallersCriteria) {
  auto criteria = LandCriteria([this](TLand& l) { WholeKnownLand(l); });
  const std::string before = criteria->ToXMLString();
  EXPECT_FALSE(Edit(*criteria, [](TfrmSearch& d, TfraCriteria& f) {
    f.btnValidateLand->click();
    EXPECT_TRUE(f.LandValidated);
    EXPECT_FALSE(Field(f, kPID).empty());
    d.Button2->click();
    // The result set by the button itself is returned, so the test covers what Button2 does and
    // not a scripted cancel.
    return d.result();
  }));
  // Shows that a validation did take place, so the unchanged criteria are not just the effect of a
  // click that did nothing.
  EXPECT_EQ(Validations(), 1);
  EXPECT_EQ(criteria->ToXMLString(), before);
}

}  // namespace
}  // namespace corvinel
