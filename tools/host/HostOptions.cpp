/*
 * Turns the command line into THostOptions and holds the help text. One pass over the arguments
 * fills the caller's structure directly, and the required values are checked only after it, so
 * options may come in any order. A false result can leave the structure partly filled.
 */
#include "tools/host/HostOptions.h"

#include <map>

namespace corvinel::tools {

namespace {

// Kept by hand beside the parser: an option added to ParseHostOptions needs its lines here too.
constexpr const char* kUsage =
    "usage: corvinel-host --home URL --link URL --user U --company C --county C\n"
    "                     [--order N] [--mode MODE] [--library FILE]\n"
    "                     [--offscreen] [--walk] [--shots DIR] [--size WxH]\n"
    "                     [--book B --page P] [--name N] [--land L|B|S]\n"
    "  --home URL      the central service's base address (the controls' HomeURI), no trailing\n"
    "                  \"/\"; for corvinel-service on PORT: http://127.0.0.1:PORT/home\n"
    "  --link URL      the county service's base address (LinkURI), no trailing \"/\"; for\n"
    "                  corvinel-service on PORT: http://127.0.0.1:PORT/link\n"
    "  --user U        user id (also the user name), e.g. demo\n"
    "  --company C     company of the orders, e.g. \"Acme Title\"\n"
    "  --county C      county name, e.g. Kane\n"
    "  --order N       order number selected in the order list (the walk opens it), e.g. 1001\n"
    "  --mode MODE     the search manager's SearchMode: CVLCLASSIC, CVLBUYERSEARCH or\n"
    "                  CVLMAINSEARCH trim its tool bar; anything else (the default) keeps it\n"
    "  --library FILE  the controls' library to load (default: $CORVINEL_LIBRARY, else the\n"
    "                  libcorvinel.so of this build)\n"
    "  --offscreen     no display needed (Qt's offscreen platform); message boxes and prompts\n"
    "                  are answered at once (OK, Cancel or No) and printed\n"
    "  --walk          open the order, click through its searches, print each step and exit\n"
    "  --shots DIR     write a screenshot per step of the walk into DIR (made if missing)\n"
    "  --size WxH      the window's size in pixels (default: the screen's free area on a\n"
    "                  display, 1280x800 with --offscreen or --walk)\n"
    "  --book B --page P  the walk also finds a document by book and page and runs a new\n"
    "                  book search for it\n"
    "  --name N        the walk also runs a new name search for N, e.g. \"YOUNG, LISA\"\n"
    "  --land L|B|S    the walk also runs a new land search for lot L, block B of\n"
    "                  subdivision S (validated first when the county validates lands)\n"
    "  --help, -h      print this help and exit\n"
    "Demo: scripts/demo-host.sh starts corvinel-service --sample and this program against it.\n";

}  // namespace

void PrintHostUsage(std::FILE* to) { std::fputs(kUsage, to); }

bool ParseHostOptions(int argc, char** argv, THostOptions& o) {
  // Maps each option that takes plain text to the field it fills. With "--order 1001" the lookup
  // finds o.order, the next argument is stored there, and the loop goes on behind it. A repeated
  // option overwrites the earlier value. The texts are stored as given, so --mode and --land are
  // not checked here.
  const std::map<std::string, std::string*> values = {
      {"--home", &o.home},       {"--link", &o.link},       {"--user", &o.user},
      {"--company", &o.company}, {"--county", &o.county},   {"--order", &o.order},
      {"--mode", &o.mode},       {"--library", &o.library}, {"--shots", &o.shots},
      {"--book", &o.book},       {"--page", &o.page},       {"--name", &o.name},
      {"--land", &o.land}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Returns before the check for required values, so --help works alone. Arguments after it are
    // not read.
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      return true;
    } else if (arg == "--size" && i + 1 < argc) {
      // Both numbers must be read and be at least 200 by 150: "1024x768" gives width 1024 and
      // height 768, "1024" yields only one number, and "100x768" is too narrow. The numbers go
      // straight into o, so it may hold the refused ones after a failure.
      if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width < 200 ||
          o.height < 150) {
        std::fprintf(stderr, "corvinel-host: --size takes WxH, e.g. 1024x768\n");
        return false;
      }
      // Tells a size that was asked for from the default, which the same two fields hold.
      o.sized = true;
    } else if (arg == "--offscreen") {
      o.offscreen = true;
    } else if (arg == "--walk") {
      o.walk = true;
    } else if (auto it = values.find(arg); it != values.end() && i + 1 < argc) {
      *it->second = argv[++i];
    } else {
      // A known option standing last without its value also ends here: for a final "--size" or
      // "--user", i + 1 equals argc and the branches above do not match.
      std::fprintf(stderr, "corvinel-host: unknown or incomplete option %s\n", arg.c_str());
      return false;
    }
  }
  // An option given an empty value counts as missing, just like one left out. No reason is printed
  // here, unlike for a bad option.
  for (const std::string* required : {&o.home, &o.link, &o.user, &o.company, &o.county}) {
    if (required->empty()) return false;
  }
  return true;
}

}  // namespace corvinel::tools
