// corvinel-cli: loads an order, runs a search, reads the settings or downloads one page through
// the service client, and prints what came back.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "client/Connection.h"
#include "client/SearchManagerClient.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/UiServices.h"

namespace corvinel::tools {

namespace {

namespace fs = std::filesystem;

// Goes to stdout for --help and to stderr after a usage error. The option names and the command
// table in CliMain are separate from this text, so a change to either must be made in both places.
constexpr const char* kUsage =
    "usage: corvinel-cli --home URL --link URL --county C --user U --company C --order N\n"
    "                    [--compression 0|1] COMMAND [ARGS]\n"
    "  --home URL          base address of the central service (no trailing \"/\"); for\n"
    "                      corvinel-service on PORT: http://127.0.0.1:PORT/home\n"
    "  --link URL          base address of the county's service (no trailing \"/\"); for\n"
    "                      corvinel-service on PORT: http://127.0.0.1:PORT/link\n"
    "  --county C          county name, e.g. Kane\n"
    "  --user U            user id (also the user name stamped on events)\n"
    "  --company C         company of the order\n"
    "  --order N           order number\n"
    "  --compression 0|1   zlib bodies and answers (1, the default) or plain (0)\n"
    "Commands:\n"
    "  load                        loads the order; prints it as its record XML document\n"
    "  search-name LAST [FIRST]    name search; prints the search set as its XML document\n"
    "  search-book BOOK PAGE       book and page search; prints the search set\n"
    "  search-doc DOCNO            document number search; prints the search set\n"
    "  settings                    prints the settings list (Name=Value lines)\n"
    "  page IMAGEID PAGENO FILE    downloads one page into FILE, which must be a TIFF image\n"
    "                              (else FILE is left as it was); PAGENO -1 prints the page\n"
    "                              count\n"
    "Searches fill their options from the settings first. A failure prints the client's\n"
    "message on stderr and exits with 1; a usage error exits with 2.\n";

// The page goes to a name of its own beside FILE and becomes FILE only when it is a whole TIFF
// image: an error page or another format leaves FILE as it was.
int DownloadTiffPage(TSearchManagerClient& client, int32_t imageId, int32_t pageNo,
                     const std::string& file) {
  const fs::path target(file);
  // In the same folder as FILE, so the rename below stays within one file system. The process id
  // keeps two runs that write the same FILE apart: out/a.tif in process 42 gives
  // out/.a.tif.page42.
  const fs::path part = target.parent_path() /
                        ("." + target.filename().string() + ".page" + std::to_string(getpid()));
  // Passed to the clean-up calls so that a failed removal neither throws nor hides the error being
  // reported.
  std::error_code ignored;
  if (client.GetImagePage(imageId, pageNo, part.string(), nullptr) != 1) {
    std::string message = client.LastPageError;
    // The client knows only the temporary name, so where its message mentions that name the user's
    // own FILE is put in its place.
    const size_t at = message.find(part.string());
    if (at != std::string::npos) message.replace(at, part.string().size(), file);
    std::cerr << message << "\n";
    fs::remove(part, ignored);
    return 1;
  }
  try {
    // Called for the exception it throws on a bad file; the count itself is not used.
    image::TTiffFile(part).WholePageCount();
  } catch (const Exception& e) {
    fs::remove(part, ignored);
    std::cerr << "The page is not a TIFF image: " << e.what() << "\n";
    return 1;
  }
  std::error_code error;
  // Replaces an existing FILE in one step. Up to here FILE has not been touched, and if the rename
  // fails it still has not.
  fs::rename(part, target, error);
  if (error) {
    fs::remove(part, ignored);
    std::cerr << "Could not create file " << file << ": " << error.message() << "\n";
    return 1;
  }
  std::cout << file << "\n";
  return 0;
}

// Messages the client would show in a box go to stderr; every question and prompt is cancelled,
// as a host without screens answers.
class TConsoleUi final : public ui::THeadlessUi {
 public:
  // Only message boxes are overridden, and only to add the text; the answer is still the one the
  // headless base gives.
  int MessageDlg(const std::string& text, ui::TMsgDlgType type, ui::TMsgDlgButtons buttons,
                 const std::string& name, const std::string& caption) override {
    std::cerr << text << "\n";
    return ui::THeadlessUi::MessageDlg(text, type, buttons, name, caption);
  }
};

// Returns the exit code, so that a caller can report and leave in one statement.
int Usage(const std::string& error) {
  std::cerr << "corvinel-cli: " << error << "\n" << kUsage;
  return 2;
}

// Accepts a decimal number only if it takes up the whole text, and leaves value alone otherwise.
// As strtol skips leading blanks and takes a sign, " 7" and "+7" pass, while "7 " and "12x" do
// not.
bool ParseInt(const std::string& text, int32_t& value) {
  // With an empty text strtol would stop at the terminator and return 0, which the check below
  // would take for a number.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a value left from an earlier call would
  // reject a good number.
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  // Where long has 64 bits, 3000000000 converts without an error yet exceeds the int32_t maximum
  // of 2147483647, hence the range check beside errno.
  if (*end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

// Indexes args without checking its size, relying on the argument counts CliMain has already
// enforced. Any type other than NAME and BOOK is filled in as a document number. Exceptions are
// left to CliMain, which turns them into exit code 1.
int RunSearch(TSearchManagerClient& client, const std::string& type,
              const std::vector<std::string>& args) {
  TCriteria criteria;
  criteria.SearchType() = type;
  TIndex* record = criteria.Indexes().NewItem();
  if (type == "NAME") {
    TParty* party = record->Grantors().NewItem();
    party->Last() = args[0];
    if (args.size() > 1) party->First() = args[1];
    // Follows both assignments, so that it works on the complete name.
    party->Normalize();
  } else if (type == "BOOK") {
    record->BookNo() = args[0];
    record->PageNo() = args[1];
  } else {
    record->DocNo() = args[0];
  }
  client.ApplySettingsToCriteria(criteria);
  auto set = client.Search(criteria);
  std::cout << set->ToXMLString() << "\n";
  return 0;
}

}  // namespace

// Checks the command line before it makes a connection, then runs exactly one command. It returns
// 0 for success, 1 for a failed command and 2 for a usage error.
int CliMain(int argc, char** argv) {
  // The default is in the map from the start, which is why --compression is not among the required
  // names.
  std::map<std::string, std::string> options{{"--compression", "1"}};
  const std::vector<std::string> required = {"--home", "--link",    "--county",
                                             "--user", "--company", "--order"};
  std::vector<std::string> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Looked for at every position, even after the command, but not where an option takes the next
    // word: in "--user --help" the second word is the user id.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    // Options count only before the command. After it, words are arguments even with leading
    // dashes, so in "load --county Kane" the county is not set.
    if (arg.rfind("--", 0) == 0 && rest.empty()) {
      if (arg != "--compression" &&
          std::find(required.begin(), required.end(), arg) == required.end())
        return Usage("unknown option " + arg);
      if (i + 1 >= argc) return Usage("missing value after " + arg);
      // Takes the next word whatever it looks like; when an option is repeated, the last value
      // wins.
      options[arg] = argv[++i];
    } else {
      rest.push_back(arg);
    }
  }
  for (const auto& name : required)
    if (!options.count(name)) return Usage("missing " + name);
  const std::string& compression = options["--compression"];
  if (compression != "0" && compression != "1") return Usage("--compression takes 0 or 1");
  if (rest.empty()) return Usage("missing command");

  const std::string command = rest[0];
  const std::vector<std::string> args(rest.begin() + 1, rest.end());
  struct TArity {
    size_t min, max;
  };
  const std::map<std::string, TArity> commands = {{"load", {0, 0}},        {"search-name", {1, 2}},
                                                  {"search-book", {2, 2}}, {"search-doc", {1, 1}},
                                                  {"settings", {0, 0}},    {"page", {3, 3}}};
  auto known = commands.find(command);
  if (known == commands.end()) return Usage("unknown command " + command);
  // The code below reads args[0] to args[2] directly and depends on this check. For example,
  // search-name takes one or two words and page exactly three.
  if (args.size() < known->second.min || args.size() > known->second.max)
    return Usage("wrong number of arguments for " + command);

  TConsoleUi console;
  // console is a local, so each return below first calls SetUi(nullptr), and no pointer to it
  // stays installed after it is gone.
  ui::SetUi(&console);
  int status = 1;
  try {
    TConnection connection;
    connection.Compression = static_cast<uint8_t>(compression == "1" ? 1 : 0);
    connection.HomeURI = options["--home"];
    connection.LinkURI = options["--link"];
    connection.County = options["--county"];
    connection.UserID = options["--user"];
    connection.UserName = options["--user"];
    connection.OrderID = options["--order"];
    connection.Company = options["--company"];
    // Declared after connection and therefore destroyed before it, also when a command throws.
    const std::unique_ptr<TSearchManagerClient> owned = connection.NewClient();
    TSearchManagerClient& client = *owned;

    if (command == "load") {
      client.LoadOrder();
      std::cout << client.Order->ToXMLString() << "\n";
      status = 0;
    } else if (command == "search-name") {
      status = RunSearch(client, "NAME", args);
    } else if (command == "search-book") {
      status = RunSearch(client, "BOOK", args);
    } else if (command == "search-doc") {
      status = RunSearch(client, "DOC", args);
    } else if (command == "settings") {
      const rtl::TStringList& settings = client.GetSettings();
      for (int i = 0; i < settings.Count(); ++i) std::cout << settings[i] << "\n";
      status = 0;
    } else {
      // Only page can reach this branch, since unknown commands were turned away above.
      int32_t imageId = 0, pageNo = 0;
      if (!ParseInt(args[0], imageId) || !ParseInt(args[1], pageNo)) {
        // This return skips the reset at the end of the function, so it does its own.
        ui::SetUi(nullptr);
        return Usage("IMAGEID and PAGENO are whole numbers");
      }
      // No file is written for the count, but the command table still demands three arguments, so
      // a FILE must be named and is ignored.
      if (pageNo == -1) {
        std::cout << client.GetImagePage(imageId, pageNo, "", nullptr) << "\n";
        status = 0;
      } else {
        status = DownloadTiffPage(client, imageId, pageNo, args[2]);
      }
    }
  } catch (const std::exception& e) {
    // The client's failures carry the system's message; anything else (a full disk, no memory)
    // is still a failure of the command, not a crash.
    std::cerr << e.what() << "\n";
    status = 1;
  }
  ui::SetUi(nullptr);
  return status;
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::CliMain(argc, argv); }
