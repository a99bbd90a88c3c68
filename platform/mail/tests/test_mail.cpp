#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/mail/Mail.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::mail {
namespace {

class MailTest : public ::testing::Test {
 protected:
  MailTest() {
    sys::SetRoot(Root.Path());
    unsetenv("CORVINEL_MAIL_COMMAND");
    Attachment = (Root / "D0001234.tif").string();
    std::ofstream(Attachment) << "II*";
  }
  ~MailTest() override {
    unsetenv("CORVINEL_MAIL_COMMAND");
    sys::SetRoot({});
  }

  // A stand-in mail program that writes its arguments, one a line, and exits with Code.
  std::string FakeCommand(int Code) {
    std::string script = (Root / ("mailer" + std::to_string(Code) + ".sh")).string();
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '"
                          << (Root / "args.txt").string() << "'\nexit " << Code << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script;
  }
  std::string Arguments() {
    std::ifstream in(Root / "args.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  testing::TTempFolder Root;
  std::string Attachment;
};

TEST_F(MailTest, ExitStatusMapsToMapiResults) {
  struct TCase {
    int Exit;
    int Want;
  };
  const TCase cases[] = {{0, SUCCESS_SUCCESS},
                         {2, MAPI_E_ATTACHMENT_NOT_FOUND},
                         {3, MAPI_USER_ABORT},
                         {1, MAPI_E_FAILURE},
                         {4, MAPI_E_FAILURE}};
  TMailMessage message;
  message.Attachments = {{Attachment, "D0001234.tif"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Exit);
    TCommandMailer mailer(FakeCommand(c.Exit));
    EXPECT_EQ(mailer.SendMail(message), c.Want);
  }
}

TEST_F(MailTest, NoMailProgramIsUserAbortAndMissingFileIsAttachmentNotFound) {
  TMailMessage message;
  message.Attachments = {{Attachment, ""}};
  TCommandMailer nothing((Root / "no-such-mailer").string());
  EXPECT_EQ(nothing.SendMail(message), MAPI_USER_ABORT);

  std::filesystem::remove(Root / "args.txt");
  TCommandMailer fake(FakeCommand(0));
  message.Attachments = {{(Root / "gone.tif").string(), ""}};
  EXPECT_EQ(fake.SendMail(message), MAPI_E_ATTACHMENT_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(Root / "args.txt"));  // never ran
}

TEST_F(MailTest, CommandGetsXdgEmailArguments) {
  TCommandMailer mailer(FakeCommand(0));
  TMailMessage bare;
  bare.Attachments = {{Attachment, ""}};
  ASSERT_EQ(mailer.SendMail(bare), SUCCESS_SUCCESS);
  EXPECT_EQ(Arguments(), "--attach\n" + Attachment + "\n");  // no subject, no body

  TMailMessage full = bare;
  full.Subject = "Page images";
  full.Body = "two words";
  full.To = {"examiner@example.com"};
  ASSERT_EQ(mailer.SendMail(full), SUCCESS_SUCCESS);
  EXPECT_EQ(Arguments(), "--subject\nPage images\n--body\ntwo words\n--attach\n" + Attachment +
                             "\nexaminer@example.com\n");
}

// A mail program that stays up (its compose window open) past the time-out: the hand-off counts
// as done, and the program is reaped once it ends, never left a zombie. The stand-in writes its
// process id and then waits on a pipe the test opens, so it is up for as long as the test wants.
TEST_F(MailTest, AMailProgramThatStaysUpIsHandedOffAndReapedWhenItEnds) {
  const std::string pidFile = (Root / "pid.txt").string();
  const std::string window = (Root / "compose").string();
  ASSERT_EQ(::mkfifo(window.c_str(), 0600), 0);
  const std::string script = (Root / "composer.sh").string();
  std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pidFile << "'\nread line < '" << window
                        << "'\nexit 0\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  TCommandMailer mailer(script);
  mailer.TimeoutMs = 100;
  TMailMessage message;
  message.Attachments = {{Attachment, "D0001234.tif"}};
  ASSERT_EQ(mailer.SendMail(message), SUCCESS_SUCCESS);

  // The pipe opens once the program reads it, after it wrote its id; the line ends it.
  int fd = -1;
  for (int i = 0; i < 3000 && fd < 0; ++i) {
    fd = ::open(window.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(fd, 0) << "the mail program never opened its window";
  EXPECT_EQ(::write(fd, "sent\n", 5), 5);
  ::close(fd);
  long pid = 0;
  std::ifstream(pidFile) >> pid;
  ASSERT_GT(pid, 0);
  // Until it is reaped the ended program is still there (a zombie) for kill(pid, 0).
  bool reaped = false;
  for (int i = 0; i < 3000 && !reaped; ++i) {
    reaped = ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
    if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(reaped) << "the mail program " << pid << " was not reaped after it ended";
}

TEST_F(MailTest, CommandComesFromEnvironmentThenIniThenDefault) {
  EXPECT_EQ(ConfiguredCommand(), "xdg-email");
  sys::TIniFile ini(sys::WindowsFolder() / "corvnl.ini");
  ini.WriteString("MAIL", "Command", "thunderbird-compose --new");
  EXPECT_EQ(ConfiguredCommand(), "thunderbird-compose --new");
  EXPECT_EQ(TCommandMailer().CommandLine(),
            (std::vector<std::string>{"thunderbird-compose", "--new"}));
  setenv("CORVINEL_MAIL_COMMAND", "/opt/mail/send", 1);
  EXPECT_EQ(ConfiguredCommand(), "/opt/mail/send");
}

TEST_F(MailTest, ScopedMailerRecordsAndRestores) {
  IMailer* standard = &Mailer();
  {
    TRecordingMailer stub;
    stub.Result = MAPI_E_FAILURE;
    TScopedMailer scoped(stub);
    TMailMessage message;
    message.Attachments = {{Attachment, "x.tif"}};
    EXPECT_EQ(Mailer().SendMail(message), MAPI_E_FAILURE);
    ASSERT_EQ(stub.Sent.size(), 1u);
    EXPECT_EQ(stub.Sent[0].Attachments[0].FileName, "x.tif");
  }
  EXPECT_EQ(&Mailer(), standard);
}

}  // namespace
}  // namespace corvinel::mail
