// corvinel-lookup: serves the title-plant lookup service over HTTP (on 127.0.0.1 by default).
#include <malloc.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "services/lookup/LookUpModule.h"
#include "tools/lookup/LookUpServer.h"
#include "tools/service/StopSignals.h"

namespace corvinel::tools {

namespace {

// Printed to standard output by --help and to standard error by Usage. The defaults and bounds
// quoted here are plain text, not built from the constants, so a change to a limit, to
// kRequestSeconds or to kMaxDataServiceAnswer needs the same change here.
constexpr const char* kUsage =
    "usage: corvinel-lookup [--listen ADDRESS] [--port N] [--allow URL]...\n"
    "                       [--call-timeout MS] [--lookup-timeout MS]\n"
    "                       [--max-parts N] [--max-answer BYTES]\n"
    "  --listen ADDRESS       address to listen on (default 127.0.0.1: this machine only;\n"
    "                         0.0.0.0 or :: for every address of the machine)\n"
    "  --port N               port (0, the default: any free port)\n"
    "  --allow URL            a data-service address (the server property AD) lookups may\n"
    "                         call, exactly as callers send it; repeat for more. Without it\n"
    "                         any address is called; other addresses are refused with a fault\n"
    "  --call-timeout MS      longest wait for one answer of the title-plant data service\n"
    "                         (default 60000)\n"
    "  --lookup-timeout MS    longest time of one lookup: its wait for its turn, its calls and\n"
    "                         making its answer (default 300000)\n"
    "  --max-parts N          most answer parts one lookup downloads (default 1000)\n"
    "  --max-answer BYTES     largest answer of the data service taken (default and most\n"
    "                         16777216)\n"
    "A lookup that runs out of these limits answers result code 504. Lookups run one at a\n"
    "time; a caller waits its turn within its lookup time. Certificates of the data service\n"
    "are always verified.\n"
    "A request must arrive whole within 5 seconds of its connection (or of the connection's\n"
    "last answer), or the connection is closed.\n"
    "Listening beyond this machine without --allow prints a warning: any caller could make\n"
    "the service connect to any address.\n"
    "Paths: POST /soap/IVelmorLookUp (the SOAP service IVelmorLookUp),\n"
    "GET /wsdl/IVelmorLookUp (its WSDL, with the address the caller reached),\n"
    "GET / (the listing of the services).\n"
    "The transformation of list answers, DataTraceLookUpToDp.xtr, is read from the program's\n"
    "folder. The first line printed is \"listening on ADDRESS:PORT\" (e.g.\n"
    "\"listening on 127.0.0.1:PORT\"). SIGINT or SIGTERM stops it.\n"
    "Demo: corvinel-service --port 8080, then corvinel-lookup --port 8090, and post an\n"
    "exchange with provider type 1 and the server property AD\n"
    "http://127.0.0.1:8080/ugservice/soap/cUGSoapInterfacePortType.\n";

// Returns 2 so that a caller can end with "return Usage(...)"; a wrong command line thus differs
// from a failure at run time, which gives 1.
int Usage(const std::string& error) {
  if (!error.empty()) std::cerr << "corvinel-lookup: " << error << "\n";
  std::cerr << kUsage;
  return 2;
}

// The whole text must be a number: strtoll stops at the first character it can't use, so "80x"
// leaves end at "x" and is refused. Empty text needs its own test, since end would then stand on
// the terminator with value 0, and an empty port would pass as 0. A number too large for long long
// is clamped to its limit and falls outside the ranges used here. The value is written even when
// the result is false.
bool ReadNumber(const std::string& text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int LookUpMain(int argc, char** argv) {
  // A lookup's big blocks (answers of megabytes, read and made on the workers' threads) come
  // from the system and go back when freed: with the allocator's moving threshold they stayed
  // in the threads' arenas, beyond the reach of malloc_trim.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  int port = 0;
  std::string listen = "127.0.0.1";
  // References into the module itself: options take effect as they are parsed, before the server
  // is made on that module.
  lookup::TLookUpLimits& limits = lookup::LookUpModule().Limits;
  std::vector<std::string>& allowed = lookup::LookUpModule().AllowedAddresses;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Tested before the check for a value, as it takes none. Options ahead of it are already
      // handled, so "--port x --help" ends with the bad port.
      if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      }
      // Runs before the option's name is looked at, so an unknown option in last place is reported
      // as missing its value.
      if (i + 1 >= argc) return Usage("missing value after " + arg);
      const std::string value = argv[++i];
      long long n = 0;
      if (arg == "--listen") {
        if (value.empty()) return Usage("empty address");
        listen = value;
      } else if (arg == "--allow") {
        if (value.empty()) return Usage("empty address after --allow");
        allowed.push_back(value);
      } else if (arg == "--port") {
        // The range also keeps the cast to int below from losing anything.
        if (!ReadNumber(value, 0, 65535, n)) return Usage("bad port " + value);
        port = static_cast<int>(n);
      } else if (arg == "--call-timeout") {
        // At least 1 ms and at most 24 hours (24 * 3600 * 1000 ms); 0 is refused rather than taken
        // as "no limit".
        if (!ReadNumber(value, 1, 86400000, n)) return Usage("bad time-out " + value);
        limits.CallTimeout = std::chrono::milliseconds(n);
      } else if (arg == "--lookup-timeout") {
        if (!ReadNumber(value, 1, 86400000, n)) return Usage("bad time-out " + value);
        limits.TotalTime = std::chrono::milliseconds(n);
      } else if (arg == "--max-parts") {
        if (!ReadNumber(value, 1, 1000000, n)) return Usage("bad number of parts " + value);
        limits.MaxParts = static_cast<int>(n);
      } else if (arg == "--max-answer") {
        if (!ReadNumber(value, 1, lookup::kMaxDataServiceAnswer, n))
          return Usage("bad size " + value);
        limits.MaxAnswerSize = n;
      } else {
        return Usage("unknown option " + arg);
      }
    }

    // Declared before the server, so it exists before Start makes any threads and is destroyed
    // after the server on every way out.
    const TStopSignals stopSignals;

    TLookUpServer server(lookup::LookUpModule());
    server.Start(listen, port);
    if (!server.Loopback() && allowed.empty())
      std::cerr << "corvinel-lookup: warning: listening on " << server.Address()
                << " beyond this machine without --allow: any caller can make the service "
                   "connect to any address\n";
    // The flush matters: output to a pipe is buffered, and a parent process waiting for this line
    // to learn the port would otherwise get nothing while the program waits below.
    std::cout << "listening on " << server.Address() << std::endl;
    stopSignals.Wait();
    server.Stop();
    return 0;
  } catch (const Exception& e) {
    // Reached when Start cannot bind, for example; the "listening on" line has not been printed
    // then.
    std::cerr << "corvinel-lookup: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::LookUpMain(argc, argv); }
