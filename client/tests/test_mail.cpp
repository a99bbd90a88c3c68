// The mail thread: its own copy of the request and of the connection, the MAIL and LOGEVENTS
// requests it sends, and the one error box on the user-interface thread when it fails.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "client/MailThread.h"
#include "client/SearchManagerClient.h"
#include "client/tests/SettingsHarness.h"
#include "core/Criteria.h"
#include "tests/support/ScriptedResponder.h"

namespace corvinel::testing {
namespace {

class MailThreadTest : public ClientHarness {
 protected:
  std::string FixtureFolder() const override { return "mail"; }
  void SetUp() override {
    ClientHarness::SetUp();
    client_->Ui = &ui_;
  }
  void TearDown() override {
    WaitForMailThreads();
    ClientHarness::TearDown();
  }

  static std::unique_ptr<TMailResults> Mail(const std::string& subject) {
    auto mail = std::make_unique<TMailResults>();
    mail->From() = "examiner@example.com";
    mail->MailTo() = "closer@example.com";
    mail->Subject() = subject;
    mail->IncludeImages() = "-1";
    mail->SelectedOnly() = "0";
    mail->SearchSet().DateRun() = "03/05/2024";
    TEvent* event = mail->SearchSet().Events().NewItem();
    event->Action() = "EMAIL";
    return mail;
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& shown : ui_.Messages())
      if (shown.Type == ui::TMsgDlgType::mtError) errors.push_back(shown.Text);
    return errors;
  }

  TScriptedResponder ui_;
};

TEST_F(MailThreadTest, SendsItsOwnCopyWithoutOrderOrCompany) {
  client_->IISMaxLength = 40;  // the thread's client never splits
  client_->ImageID = 88;       // nor carries the caller's image
  client_->Settings.Add("MaxRows=5");
  auto mail = Mail("Results for ORD-1");
  const std::string body = mail->ToXMLString();

  client_->SendMail(*mail);
  mail.reset();  // the caller may free its record at once
  client_->County = "Changed";
  WaitForMailThreads(client_.get());

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 2u);
  const auto& m = requests[0];
  EXPECT_EQ(m.Action, "MAIL");
  EXPECT_EQ(m.Base, "/link");
  EXPECT_EQ(m.Body, body);
  EXPECT_EQ(m.Parts, 0);
  EXPECT_TRUE(m.Compressed);
  EXPECT_EQ(m.Param("OrderID"), "");
  EXPECT_EQ(m.Param("Company"), "");
  EXPECT_EQ(m.Param("County"), "Dakota");
  EXPECT_EQ(m.Param("UserID"), "u17");
  EXPECT_EQ(m.Param("ImageID"), "0");
  EXPECT_EQ(m.Param("PageNo"), "0");

  // The answer's events, stamped with the copied user, go to the home address.
  const auto& e = requests[1];
  EXPECT_EQ(e.Action, "LOGEVENTS");
  EXPECT_EQ(e.Base, "/home");
  EXPECT_EQ(e.Param("OrderID"), "");
  TEvents events;
  events.FromXMLString(e.Body);
  ASSERT_EQ(events.Count(), 2);
  EXPECT_EQ(events.Items(0)->Action(), "EMAIL");
  EXPECT_EQ(events.Items(0)->Description(), "2 records mailed");
  EXPECT_EQ(events.Items(1)->Action(), "EMAILSEND");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(events.Items(i)->UserID(), "u17");
    EXPECT_EQ(events.Items(i)->User(), "Pat Examiner");
  }
  EXPECT_TRUE(ui_.Messages().empty());
  // The caller's client was only read.
  EXPECT_EQ(client_->Order->OrderInfo().OrderID(), "ORD-1");
  EXPECT_EQ(client_->Settings.Count(), 1);
}

TEST_F(MailThreadTest, UncompressedClientSendsUncompressed) {
  client_->Compression = 0;
  client_->SendMail(*Mail("plain"));
  WaitForMailThreads(client_.get());
  ASSERT_GE(Requests().size(), 1u);
  EXPECT_FALSE(Requests()[0].Compressed);
  EXPECT_EQ(Requests()[0].Param("Compression"), "");
}

TEST_F(MailThreadTest, TwoMailsRunSideBySide) {
  service_->SetFailure("MAIL", tools::ParseFailRule("slow:300"));
  client_->SendMail(*Mail("first"));
  client_->SendMail(*Mail("second"));
  WaitForMailThreads(client_.get());

  std::multiset<std::string> subjects;
  for (const auto& r : Requests()) {
    if (r.Action != "MAIL") continue;
    TMailResults sent;
    sent.FromXMLString(r.Body);
    subjects.insert(sent.Subject());
  }
  EXPECT_EQ(subjects, (std::multiset<std::string>{"first", "second"}));
  EXPECT_EQ(Errors().size(), 0u);
}

TEST_F(MailThreadTest, FailureShowsOneErrorBox) {
  struct Case {
    const char* action;
    const char* rule;  // a fail rule, or nullptr to answer `answer`
    const char* answer;
    const char* message;  // nullptr: any non-empty message
  };
  const Case cases[] = {
      {"MAIL", "status:500:Mail service down", nullptr, "Mail service down (MAIL)"},
      {"MAIL", "status:502", nullptr,
       "A request for data failed.\r\nRequest: MAIL\r\nError code: 502"},
      {"MAIL", "corrupt", nullptr, "Error"},
      {"MAIL", nullptr, "<Body><MailResult Subject=\"cut", nullptr},
      {"LOGEVENTS", "status:500:Event log full", nullptr, "Event log full (LOGEVENTS)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + (c.rule ? c.rule : c.answer));
    service_->ClearFailures();
    service_->SetHandler("MAIL", nullptr);
    TScriptedResponder ui;
    client_->Ui = &ui;
    if (c.rule) service_->SetFailure(c.action, tools::ParseFailRule(c.rule));
    else Answer(c.action, c.answer);

    ASSERT_NO_THROW(client_->SendMail(*Mail("x")));  // the caller learns nothing
    WaitForMailThreads(client_.get());

    const auto shown = ui.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Type, ui::TMsgDlgType::mtError);
    EXPECT_EQ(shown[0].Caption, "Error");
    if (c.message) EXPECT_EQ(shown[0].Text, c.message);
    else EXPECT_FALSE(shown[0].Text.empty());
  }
  client_->Ui = &ui_;
}

// The responder's "user-interface thread" is the test's own thread: the mail thread's error box
// waits until the test runs it.
TEST_F(MailThreadTest, ErrorBoxRunsOnTheUserInterfaceThread) {
  ui_.QueueUiWork = true;
  service_->SetFailure("MAIL", tools::ParseFailRule("status:500:Mail service down"));
  client_->SendMail(*Mail("x"));
  ASSERT_TRUE(ui_.RunQueued(std::chrono::seconds(20)));
  WaitForMailThreads(client_.get());
  ASSERT_EQ(Errors(), std::vector<std::string>{"Mail service down (MAIL)"});
  EXPECT_EQ(ui_.Messages()[0].Thread, std::this_thread::get_id());
}

TEST_F(MailThreadTest, TheThreadOutlivesTheCallingClient) {
  service_->SetFailure("MAIL", tools::ParseFailRule("slow:300"));
  {
    auto mail = Mail("after the frame closed");
    client_->SendMail(*mail);
  }
  client_.reset();  // the sending control is gone; the thread has its own copies
  WaitForMailThreads();
  ASSERT_GE(Requests().size(), 1u);
  EXPECT_EQ(Requests()[0].Param("County"), "Dakota");
  TMailResults sent;
  sent.FromXMLString(Requests()[0].Body);
  EXPECT_EQ(sent.Subject(), "after the frame closed");
}

}  // namespace
}  // namespace corvinel::testing
