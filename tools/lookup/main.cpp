// corvinel-lookup: serves the title-plant lookup service over HTTP on 127.0.0.1.
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/rtl/Exception.h"
#include "services/lookup/LookUpModule.h"
#include "tools/lookup/LookUpServer.h"
#include "tools/service/StopSignals.h"

namespace corvinel::tools {

namespace {

constexpr const char* kUsage =
    "usage: corvinel-lookup [--port N] [--call-timeout MS] [--lookup-timeout MS]\n"
    "                       [--max-parts N] [--max-answer BYTES]\n"
    "  --port N               port on 127.0.0.1 (0, the default: any free port)\n"
    "  --call-timeout MS      longest wait for one answer of the title-plant data service\n"
    "                         (default 60000)\n"
    "  --lookup-timeout MS    longest time of all calls of one lookup (default 300000)\n"
    "  --max-parts N          most answer parts one lookup downloads (default 1000)\n"
    "  --max-answer BYTES     largest answer of the data service taken (default and most\n"
    "                         16777216)\n"
    "A lookup that runs out of these limits answers result code 504. Lookups run one at a\n"
    "time; callers wait their turn. Certificates of the data service are always verified.\n"
    "Paths: POST /soap/IVelmorLookUp (the SOAP service IVelmorLookUp),\n"
    "GET /wsdl/IVelmorLookUp (its WSDL), GET / (the listing of the services).\n"
    "The transformation of list answers, DataTraceLookUpToDp.xtr, is read from the program's\n"
    "folder. The first line printed is \"listening on 127.0.0.1:PORT\". SIGINT or SIGTERM\n"
    "stops it.\n"
    "Demo: corvinel-service --port 8080, then corvinel-lookup --port 8090, and post an\n"
    "exchange with provider type 1 and the server property AD\n"
    "http://127.0.0.1:8080/ugservice/soap/cUGSoapInterfacePortType.\n";

int Usage(const std::string& error) {
  if (!error.empty()) std::cerr << "corvinel-lookup: " << error << "\n";
  std::cerr << kUsage;
  return 2;
}

bool ReadNumber(const std::string& text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int LookUpMain(int argc, char** argv) {
  int port = 0;
  lookup::TLookUpLimits& limits = lookup::LookUpModule().Limits;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      }
      if (i + 1 >= argc) return Usage("missing value after " + arg);
      const std::string value = argv[++i];
      long long n = 0;
      if (arg == "--port") {
        if (!ReadNumber(value, 0, 65535, n)) return Usage("bad port " + value);
        port = static_cast<int>(n);
      } else if (arg == "--call-timeout") {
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

    const TStopSignals stopSignals;

    TLookUpServer server(lookup::LookUpModule());
    server.Start(port);
    std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
    stopSignals.Wait();
    server.Stop();
    return 0;
  } catch (const Exception& e) {
    std::cerr << "corvinel-lookup: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::LookUpMain(argc, argv); }
