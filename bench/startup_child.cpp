// The process bench_startup starts each round: a host of the controls linked as corvinel-host is
// (Qt Widgets, the component layer's host side, dlopen), so that both of its modes pay the same
// program start. It ends with _exit right after its last step: no teardown is measured.
//   startup_child host BASE_URL: the QApplication made as corvinel-host makes it, libcorvinel.so
//     loaded with dlopen, the order list, the search manager and the image viewer created by
//     class id, the host's 1280x800 window built and shown with them, their properties set as
//     the host sets them (the order list loads the demo user's orders), `Display` called on the
//     sample county's demo order, the order's number checked in the search manager's header, and
//     the events pending then processed once (the window's first paint).
//   startup_child host BASE_URL SHOT.png: the same, then the window grabbed to SHOT.png (to see
//     the first screen; not for timing).
//   startup_child empty: the QApplication made, an empty QWidget of 1280x800 shown, and the
//     events pending then processed once.
//   startup_child floor: what any host of the controls pays before their own work: the empty
//     window with one line of text in it (Qt reads the system's fonts when it first lays text
//     out) and libcurl loaded with dlopen as libcorvinel.so's loading brings it (the system's
//     libraries bind every symbol at load).
// Exit code 0 when it did so; see TChildResult for the others.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QWidget>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/com/ComAdapter.h"
#include "tools/host/ControlLibrary.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostWindow.h"

namespace corvinel {
namespace {

constexpr int kWidth = 1280, kHeight = 800;
// The sample service's demo (tools/service/SampleService.h, SamplePlant.h); the service's
// headers are not linked here.
constexpr char kDemoUser[] = "demo", kDemoCompany[] = "Acme Title", kDemoOrder[] = "1001",
               kSampleCounty[] = "Kane";

enum TChildResult { kShown = 0, kUsage = 2, kNoLibrary = 3, kNoControls = 4, kDisplayFailed = 5 };

int EmptyWindow(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(kWidth, kHeight);
  window.show();
  QApplication::processEvents();
  return kShown;
}

int Floor(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!dlopen("libcurl.so.4", RTLD_NOW | RTLD_GLOBAL)) return kNoLibrary;
  QWidget window;
  window.resize(kWidth, kHeight);
  auto* text = new QLabel(QString::fromLatin1(kDemoOrder), &window);
  text->move(10, 10);
  window.show();
  QApplication::processEvents();
  return kShown;
}

int HostToDisplay(int argc, char** argv, const std::string& base, const char* shot) {
  // As corvinel-host: the web pane shares GL contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  tools::TControlLibrary library;
  if (!library.Open(CORVINEL_LIBRARY_FILE)) return kNoLibrary;
  library.Host().SetUnattended(true);
  tools::THostOptions options;
  options.home = base + "/home";
  options.link = base + "/link";
  options.user = kDemoUser;
  options.company = kDemoCompany;
  options.county = kSampleCounty;
  options.width = kWidth;
  options.height = kHeight;
  // Never released: the process ends without tearing anything down.
  auto* host = new tools::THostWindow(options, library);
  if (!host->Open() || !host->Configure()) return kNoControls;
  try {
    com::CallMethod(*host->SearchManager().dispatch, "Display",
                    {com::Variant::FromAnsi(kDemoOrder), com::Variant::FromAnsi(kSampleCounty)});
  } catch (const std::exception&) {
    return kDisplayFailed;
  }
  host->ShowPage(host->SearchManager());
  auto* header = host->SearchManager().Find<QLabel>("lblOrderNo");
  if (!header || !header->text().contains(kDemoOrder)) return kDisplayFailed;
  QApplication::processEvents();
  if (shot) host->Window().grab().save(shot);
  return kShown;
}

}  // namespace
}  // namespace corvinel

int main(int argc, char** argv) {
  int rc = corvinel::kUsage;
  int qtArgc = 1;
  if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "host") == 0) {
    rc = corvinel::HostToDisplay(qtArgc, argv, argv[2], argc == 4 ? argv[3] : nullptr);
  } else if (argc == 2 && std::strcmp(argv[1], "empty") == 0) {
    rc = corvinel::EmptyWindow(qtArgc, argv);
  } else if (argc == 2 && std::strcmp(argv[1], "floor") == 0) {
    rc = corvinel::Floor(qtArgc, argv);
  } else {
    std::fprintf(stderr, "usage: startup_child host BASE_URL [SHOT.png] | empty | floor\n");
  }
  std::fflush(nullptr);
  _exit(rc);
}
