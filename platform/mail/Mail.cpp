/*
 * Hands a message to an external mail program run as a child process and turns its exit status
 * into a Simple MAPI code. The command text is split into words, the message's arguments follow
 * them, and the child is polled until it ends or the time runs out. Callers reach the mailer
 * through one process-wide pointer, with a built-in command mailer behind it when that is null.
 */
#include "platform/mail/Mail.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/system/System.h"

extern char** environ;

namespace corvinel::mail {
namespace {

IMailer* gMailer = nullptr;

// xdg-email's exit codes.
constexpr int kXdgFileMissing = 2;
constexpr int kXdgNoTool = 3;
// Also the status posix_spawnp's child may end with when the program cannot be executed after the
// spawn itself succeeded.
constexpr int kShellNotFound = 127;

// Splits at whitespace only; quotes have no meaning, so a program path containing a blank becomes
// two words. Blank text gives an empty list.
std::vector<std::string> SplitWords(const std::string& Text) {
  std::vector<std::string> words;
  std::istringstream in(Text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

std::string ConfiguredCommand() {
  std::string command = sys::GetEnv("CORVINEL_MAIL_COMMAND");
  if (!command.empty()) return command;
  try {
    sys::TIniFile ini(sys::WindowsFolder() / "corvnl.ini");
    command = ini.ReadString("MAIL", "Command", "");
  } catch (const std::exception&) {
    command.clear();  // an unreadable INI file leaves the default
  }
  return command.empty() ? "xdg-email" : command;
}

std::vector<std::string> CommandArguments(const TMailMessage& Message) {
  std::vector<std::string> args;
  if (!Message.Subject.empty()) args.insert(args.end(), {"--subject", Message.Subject});
  if (!Message.Body.empty()) args.insert(args.end(), {"--body", Message.Body});
  for (const TAttachment& attachment : Message.Attachments)
    args.insert(args.end(), {"--attach", attachment.Path});
  args.insert(args.end(), Message.To.begin(), Message.To.end());
  return args;
}

TCommandMailer::TCommandMailer(std::string Command) : command_(std::move(Command)) {}

std::vector<std::string> TCommandMailer::CommandLine() const {
  return SplitWords(command_.empty() ? ConfiguredCommand() : command_);
}

int TCommandMailer::SendMail(const TMailMessage& Message) {
  for (const TAttachment& attachment : Message.Attachments) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(attachment.Path, error))
      return MAPI_E_ATTACHMENT_NOT_FOUND;
  }
  std::vector<std::string> args = CommandLine();
  // A command of blanks only passes the empty() tests but yields no words, and argv[0] would then
  // be null.
  if (args.empty()) return MAPI_USER_ABORT;
  // Added after the split, so a subject such as "Page images" stays one argument.
  for (std::string& arg : CommandArguments(Message)) args.push_back(std::move(arg));
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay unchanged until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return MAPI_USER_ABORT;  // no mail program
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which leads on to the deadline test.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return MAPI_E_FAILURE;
    if (std::chrono::steady_clock::now() >= deadline) {
      // a mail program that stays in the foreground: the compose window is up
      std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
      return SUCCESS_SUCCESS;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A child ended by a signal has no exit code to map.
  if (!WIFEXITED(status)) return MAPI_E_FAILURE;
  switch (WEXITSTATUS(status)) {
    case 0: return SUCCESS_SUCCESS;
    case kXdgFileMissing: return MAPI_E_ATTACHMENT_NOT_FOUND;
    case kXdgNoTool:
    case kShellNotFound: return MAPI_USER_ABORT;
    default: return MAPI_E_FAILURE;
  }
}

IMailer& Mailer() {
  if (gMailer) return *gMailer;
  // Holds no command of its own, so the configuration is read anew for each message.
  static TCommandMailer standard;
  return standard;
}

void SetMailer(IMailer* Value) { gMailer = Value; }

// The old pointer is saved before it is replaced; nested scopes must therefore end in reverse
// order.
TScopedMailer::TScopedMailer(IMailer& Value) : previous_(gMailer) { gMailer = &Value; }
TScopedMailer::~TScopedMailer() { gMailer = previous_; }

}  // namespace corvinel::mail
