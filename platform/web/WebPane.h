#pragma once
// The web pane over Qt WebEngine (loaded with the first pane, see WebEngine.h): one browser that shows either report HTML the system writes
// (scripts off, no local files, served through the report scheme, so a page of any size) or a
// web application's page (scripts on). A link to a file goes to the desktop's URL opener when
// clicked; the pane itself never reads a file.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QWidget>

class QPageLayout;
class QPrinter;
class QTimer;
class QWebEngineView;
class QWebEnginePage;

namespace corvinel::web {

class IWebEngine;

// The scheme report pages are served by ("corvinel-report:/page/N").
inline constexpr char kReportScheme[] = "corvinel-report";

class TWebPane : public QWidget {
  Q_OBJECT

 public:
  explicit TWebPane(QWidget* Parent = nullptr);
  ~TWebPane() override;
  TWebPane(const TWebPane&) = delete;
  TWebPane& operator=(const TWebPane&) = delete;

  // Shows report HTML (system text) with scripts off; replaces whatever the pane shows.
  void ShowHtml(const std::string& Html);
  // Goes to a web application's page with scripts on.
  void Navigate(const std::string& Url);
  // Loads the shown document again.
  void Refresh();

  // True once the pane has been given a document.
  bool HoldsDocument() const { return holdsDocument_; }
  // True from a load's start until it completes.
  bool Busy() const { return busy_; }
  bool ScriptsEnabled() const;
  // The address of the document asked for last (a report page's is in the report scheme).
  std::string LocationURL() const { return location_; }
  // The report HTML shown last (system text); empty while a web page is shown.
  const std::string& ReportHtml() const { return reportHtml_; }
  // How many documents have finished loading (successfully or not).
  std::int64_t CompletedLoads() const { return completedLoads_; }

  // The document-complete event: each load that ends, with whether it succeeded.
  std::function<void(bool Ok)> OnDocumentComplete;

  // The page's rendered text, handed to Done when the engine has it.
  void RenderedText(std::function<void(const std::string& Text)> Done) const;
  // Prints the page to Printer (set up by the caller); Done(false) when the engine failed.
  void Print(QPrinter& Printer, std::function<void(bool Ok)> Done);
  // Prints the page to a PDF file; Done(false) when the engine failed.
  void PrintToPdf(const std::string& File, const QPageLayout& Layout,
                  std::function<void(bool Ok)> Done);

  QWebEngineView& View() const;
  QWebEnginePage& Page() const;

 private:
  struct TLoad {
    std::string Url;
    bool Scripts = false;
  };
  void Load(const std::string& Url, bool Scripts);
  void Begin(const TLoad& Next);
  void BeginWaiting();
  void Ended(bool Ok);
  void Completed(bool Ok);

  // The browser, from the engine module (loaded with the first pane).
  std::unique_ptr<IWebEngine> engine_;
  QTimer* waitLimit_ = nullptr;
  // The load asked for while the engine was still busy with the one before.
  std::optional<TLoad> waiting_;
  std::string location_;
  std::string reportHtml_;
  std::int64_t pageNumber_ = 0;
  std::int64_t completedLoads_ = 0;
  bool holdsDocument_ = false;
  bool busy_ = false;
  bool engineLoading_ = false;
};

}  // namespace corvinel::web
