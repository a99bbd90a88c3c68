// corvinel-host: a host of the library's controls, as a real one embeds them. It loads
// libcorvinel.so with dlopen, creates the controls by class id through the exported class-object
// function, sets their properties by name, connects their events and shows them in a window: the
// order list beside the search manager and the image viewer. The order list's requests drive the
// other two, as in an examiner's program. With --offscreen --walk it needs no display: it opens an
// order from the list, clicks through its searches, finds a document by book and page, writes a
// screenshot per step and prints what it did.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/host/ControlLibrary.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostWindow.h"
#include "tools/host/Say.h"
#include "tools/host/Walk.h"

namespace corvinel::tools {

int HostMain(int argc, char** argv) {
  THostOptions options;
  if (!ParseHostOptions(argc, argv, options)) {
    PrintHostUsage(stderr);
    return 2;
  }
  if (options.help) {
    PrintHostUsage(stdout);
    return 0;
  }
  if (options.offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (options.library.empty()) {
    const char* env = std::getenv("CORVINEL_LIBRARY");
    options.library = env && *env ? env : CORVINEL_LIBRARY_FILE;
  }
  // The search manager's web pane (Qt WebEngine) shares GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);

  TControlLibrary library;
  if (!library.Open(options.library)) return 1;
  Say("loaded " + options.library);
  if (options.walk || options.offscreen) library.Host().SetUnattended(true);

  int rc = 1;
  {
    THostWindow host(options, library);
    if (host.Open()) {
      rc = host.Configure() ? 0 : 1;
      if (!options.walk) {
        rc = QApplication::exec();
      } else if (rc == 0) {
        rc = RunWalk(host, options);
      }
    }
    host.Release();
  }
  library.Close();
  return rc;
}

}  // namespace corvinel::tools

int main(int argc, char** argv) { return corvinel::tools::HostMain(argc, argv); }
