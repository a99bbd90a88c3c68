#pragma once
// The mail hand-off in place of Simple MAPI: a new message with attachments is handed to the
// user's own mail program, which shows its compose window; the user addresses and sends it there.
// The program is xdg-email, or the command named by CORVINEL_MAIL_COMMAND in the environment or
// by "Command" in section "MAIL" of corvnl.ini in the Windows folder (a machine setting, never
// one of the server's settings). The command gets xdg-email's arguments.
//
// Unlike MAPISendMail with MAPI_DIALOG, the hand-off cannot be modal on Linux: xdg-email starts
// the mail program and returns; whether the user then sends or discards the message is not
// reported back, so success means "the compose window was opened".
#include <string>
#include <vector>

namespace corvinel::mail {

// The result codes of Simple MAPI the callers map to messages.
enum TMapiResult : int {
  SUCCESS_SUCCESS = 0,
  MAPI_USER_ABORT = 1,
  MAPI_E_FAILURE = 2,
  MAPI_E_ATTACHMENT_NOT_FOUND = 11,
};

struct TAttachment {
  std::string Path;      // full path of the file
  std::string FileName;  // the name the message shows (the path's name when empty)
};

struct TMailMessage {
  std::string Subject;
  std::string Body;
  std::vector<std::string> To;
  std::vector<TAttachment> Attachments;
};

class IMailer {
 public:
  virtual ~IMailer() = default;
  // Hands the message over; a TMapiResult code.
  virtual int SendMail(const TMailMessage& Message) = 0;
};

// Runs the mail command: 0 when it succeeded; MAPI_USER_ABORT when there is no mail program
// (the command cannot be started, or xdg-email finds no tool); MAPI_E_ATTACHMENT_NOT_FOUND when
// an attachment does not exist (checked first, and xdg-email's own exit code 2); MAPI_E_FAILURE
// for any other failure.
class TCommandMailer : public IMailer {
 public:
  // Empty: the configured command (see above).
  explicit TCommandMailer(std::string Command = {});
  int SendMail(const TMailMessage& Message) override;
  // The command line that would run (program and leading arguments).
  std::vector<std::string> CommandLine() const;
  // How long the command may run before the hand-off counts as done (default 60 s).
  int TimeoutMs = 60000;

 private:
  std::string command_;
};

// The command the configuration names: the environment, then corvnl.ini, else "xdg-email".
std::string ConfiguredCommand();
// xdg-email's arguments for the message.
std::vector<std::string> CommandArguments(const TMailMessage& Message);

// The process-wide mailer; until SetMailer, a TCommandMailer with the configured command.
IMailer& Mailer();
void SetMailer(IMailer* Value);  // not owned; null restores the default

// What tests install: records every message and answers Result.
class TRecordingMailer : public IMailer {
 public:
  int Result = SUCCESS_SUCCESS;
  std::vector<TMailMessage> Sent;
  int SendMail(const TMailMessage& Message) override {
    Sent.push_back(Message);
    return Result;
  }
};

// Installs a mailer for the scope (tests).
class TScopedMailer {
 public:
  explicit TScopedMailer(IMailer& Value);
  ~TScopedMailer();
  TScopedMailer(const TScopedMailer&) = delete;
  TScopedMailer& operator=(const TScopedMailer&) = delete;

 private:
  IMailer* previous_;
};

}  // namespace corvinel::mail
