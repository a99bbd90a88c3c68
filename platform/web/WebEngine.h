#pragma once
// The part of the web pane that runs Qt WebEngine. It is a module of its own
// (libcorvinel_webengine.so) that the first pane loads: a program that shows no web page never
// loads the engine and the forty libraries behind it (their loading is most of a host's start).
#include <QByteArray>
#include <QString>
#include <functional>
#include <string>

class QPageLayout;
class QPrinter;
class QWebEnginePage;
class QWebEngineView;
class QWidget;

namespace corvinel::web {

enum class TLoadStatus { Started, Succeeded, Failed };

struct TWebEngineHooks {
  // A load's start and end; the refused "loads" of file addresses are not told.
  std::function<void(TLoadStatus Status)> Loading;
  // A clicked link to a file, or the address a new window would show: for the desktop.
  std::function<void(const std::string& Url)> OpenUrl;
};

class IWebEngine {
 public:
  virtual ~IWebEngine() = default;
  // The browser, a child of the widget the engine was made for.
  virtual QWidget* Widget() = 0;
  virtual QWebEngineView& View() = 0;
  virtual QWebEnginePage& Page() = 0;
  // The report scheme's one page: Path gets Bytes (UTF-8 HTML), any other path is not found.
  virtual void SetReportPage(const QString& Path, const QByteArray& Bytes) = 0;
  virtual void Load(const std::string& Url, bool Scripts) = 0;
  virtual void Stop() = 0;
  virtual void Reload() = 0;
  virtual bool ScriptsEnabled() const = 0;
  virtual void PlainText(std::function<void(const QString& Text)> Done) = 0;
  virtual void Print(QPrinter& Printer, std::function<void(bool Ok)> Done) = 0;
  virtual void PrintToPdf(const QString& File, const QPageLayout& Layout,
                          std::function<void(bool Ok)> Done) = 0;
};

// The module's entry point (extern "C"): a new engine in Parent, owned by the caller.
using TNewWebEngine = IWebEngine* (*)(QWidget* Parent, TWebEngineHooks Hooks);
inline constexpr char kNewWebEngine[] = "CorvinelNewWebEngine";

}  // namespace corvinel::web
