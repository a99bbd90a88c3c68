// corvinel-service: the search-manager service on 127.0.0.1 for tests and the demo.
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/rtl/Exception.h"
#include "tools/service/SampleService.h"
#include "tools/service/Service.h"
#include "tools/service/StopSignals.h"

namespace corvinel::tools {

namespace {

// Turns the command line into the options of one service, starts it, prints the port it listens on
// and then blocks until a stop signal comes. Options are read from left to right, so a repeated
// --port or --root keeps its last value while each --fail adds to a list. Sample mode is installed
// between making the service and starting it, so its answers are in place for the first request.
// The exit status is 0 after a stop or --help, 1 for a corvinel Exception and 2 for a command line
// refused with the usage text.
constexpr const char* kUsage =
    "usage: corvinel-service [--sample [--root DIR]] [--port N] [--fixtures DIR] [--record FILE]\n"
    "                        [--fail ACTION=KIND]...\n"
    "  --sample            sample mode: the actions of the controls answered from the sample\n"
    "                      county plant \"Kane\" (ROOT/service/plant, made on first start) and the\n"
    "                      store ROOT/service/store.db (orders, search sets, layouts, events,\n"
    "                      analyses, HTML); a new store holds user \"demo\" of company\n"
    "                      \"Acme Title\" and the demo order \"1001\". Fixtures and --fail still\n"
    "                      apply on top.\n"
    "  --root DIR          the root folder for --sample (default: $CORVINEL_ROOT)\n"
    "  --port N            port on 127.0.0.1 (0, the default: any free port)\n"
    "  --fixtures DIR      answer ACTION from DIR/ACTION.OrderID, else DIR/ACTION, else empty;\n"
    "                      a SOAP OPERATION from DIR/OPERATION.LASTNAME.xml (sanctions search),\n"
    "                      else DIR/OPERATION.xml, else the service's built-in answer\n"
    "  --record FILE       append one JSON line per request to FILE\n"
    "  --fail ACTION=KIND  fail ACTION or SOAP OPERATION (* = every one); KIND is one of reset,\n"
    "                      timeout, slow:MS, empty, corrupt, status:CODE (no reason phrase),\n"
    "                      status:CODE:REASON, fault[:TEXT] (a SOAP fault, status 500),\n"
    "                      huge:MB (MB megabytes of zeros, streamed), bomb:MB (a zlib stream\n"
    "                      inflating to MB megabytes of zeros), html (an HTML error page)\n"
    "SOAP services, under any path prefix: /services/Search (sanctions list),\n"
    "/VelmorDataCollector_EXE.VelmorDataCollector/soap/IVelmorDataCollector (data collector),\n"
    "/cvlmail/cvlmail.dll/soap/ICvlMail (mail); a GET of each, or of its /wsdl/ form, gives its\n"
    "WSDL.\n"
    "The first line printed is \"listening on 127.0.0.1:PORT\". SIGINT or SIGTERM stops it.\n"
    "Every action is answered under any path prefix, so one service stands for both of the\n"
    "controls' addresses: the demo scripts pass http://127.0.0.1:PORT/home as the host's --home\n"
    "(HomeURI) and http://127.0.0.1:PORT/link as its --link (LinkURI).\n"
    "Demo: corvinel-service --sample --root ~/corvinel --port 8080, then corvinel-host --home\n"
    "http://127.0.0.1:8080/home --link http://127.0.0.1:8080/link --county Kane --user demo\n"
    "--company \"Acme Title\" --order 1001 (scripts/demo-host.sh does this on a free port).\n";

// Hands back the exit status so that a caller can end with "return Usage(...)". The text goes to
// the error stream, which leaves standard output to the listening line; an empty error prints the
// usage alone.
int Usage(const std::string& error) {
  if (!error.empty()) std::cerr << "corvinel-service: " << error << "\n";
  std::cerr << kUsage;
  return 2;
}

}  // namespace

int ServiceMain(int argc, char** argv) {
  tools::TServiceOptions options;
  options.KeepRequests = false;  // a long demo run must not grow without end
  bool sample = false;
  std::string root;
  // The environment gives only the default, which a later --root replaces. The test for null is
  // needed because a std::string must not be made from a null pointer.
  if (const char* env = std::getenv("CORVINEL_ROOT")) root = env;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      }
      if (arg == "--sample") {
        sample = true;
        continue;
      }
      // Every option from here on takes a value, so options without one must be handled above. An
      // unknown option in last place is therefore reported as missing its value.
      if (i + 1 >= argc) return Usage("missing value after " + arg);
      const std::string value = argv[++i];
      if (arg == "--port") {
        char* end = nullptr;
        long port = std::strtol(value.c_str(), &end, 10);
        // An empty value also leaves end on the terminator and would pass as port 0, hence its own
        // test. "80x" stops at the x and is refused. A number too large for long is clamped by
        // strtol and then fails the range test.
        if (value.empty() || *end != '\0' || port < 0 || port > 65535)
          return Usage("bad port " + value);
        options.Port = static_cast<int>(port);
      } else if (arg == "--fixtures") {
        options.Fixtures = value;
      } else if (arg == "--root") {
        root = value;
      } else if (arg == "--record") {
        options.Record = value;
      } else if (arg == "--fail") {
        options.Failures.push_back(tools::ParseFailOption(value));
      } else {
        return Usage("unknown option " + arg);
      }
    }

    // Declared before the service, so it is there before Start and, as locals go in reverse order,
    // outlives the service.
    const TStopSignals stopSignals;

    // Checked only after the loop, because --root may follow --sample.
    if (sample && root.empty()) return Usage("--sample needs --root DIR or CORVINEL_ROOT");
    tools::TService server(options);
    if (sample) tools::InstallSampleMode(server, root, options.Fixtures);
    server.Start();
    // The port is asked for after Start, since port 0 leaves the choice open until then. std::endl
    // flushes, so a script reading a pipe gets the line before Wait blocks.
    std::cout << "listening on 127.0.0.1:" << server.Port() << std::endl;
    stopSignals.Wait();
    server.Stop();
    return 0;
  } catch (const Exception& e) {
    std::cerr << "corvinel-service: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::ServiceMain(argc, argv); }
