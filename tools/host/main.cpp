// corvinel-host: a host of the library's controls, as a real one embeds them. It loads
// libcorvinel.so with dlopen, creates the controls by class id through the exported class-object
// function, sets their properties by name, connects their events and shows them in a window: the
// order list beside the search manager and the image viewer. The order list's requests drive the
// other two, as in an examiner's program. With --offscreen --walk it needs no display: it opens an
// order from the list, clicks through its searches, finds a document by book and page, writes a
// screenshot per step and prints what it did.
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/host/ControlLibrary.h"
#include "tools/host/HostOptions.h"
#include "tools/host/HostWindow.h"
#include "tools/host/Say.h"
#include "tools/host/Walk.h"

namespace corvinel::tools {

namespace {

// The last resort of the message loop: an exception that a control let out of an event's
// handler is shown (or, unattended, reported) and the program goes on.
class THostApplication : public QApplication {
 public:
  THostApplication(int& argc, char** argv, bool unattended)
      : QApplication(argc, argv), unattended_(unattended) {}

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      Failed(e.what());
    } catch (...) {
      Failed("An unexpected error ended the action.");
    }
    return false;
  }

 private:
  void Failed(const std::string& message) {
    Say("an event's handler failed: " + message);
    if (!unattended_)
      QMessageBox::critical(activeWindow(), applicationName(), QString::fromStdString(message));
  }

  bool unattended_;
};

// Qt's notes about what the offscreen platform cannot do (one per window shown) say nothing about
// the host's work; every other message goes to stderr as Qt writes it.
QtMessageHandler qtHandler = nullptr;
void HostMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (qtHandler) qtHandler(type, context, message);
}

}  // namespace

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
  qtHandler = qInstallMessageHandler(HostMessages);
  // The web engine's start-up report (its GL and sandbox set-up), unless the user asks for it.
  if (!std::getenv("QT_LOGGING_RULES"))
    QLoggingCategory::setFilterRules("qt.webenginecontext.info=false");
  THostApplication app(argc, argv, options.walk || options.offscreen);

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
