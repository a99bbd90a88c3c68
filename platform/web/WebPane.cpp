#include "platform/web/WebPane.h"

#include <utility>

#include <dlfcn.h>

#include <QPageLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/rtl/Exception.h"
#include "platform/web/ReportText.h"
#include "platform/web/UrlOpener.h"
#include "platform/web/WebEngine.h"

namespace corvinel::web {

namespace {

// How long a load asked for waits on the one before it to end, should the engine never say so.
constexpr int kWaitLimitMs = 5000;

// The engine module, loaded with the first pane and kept for the process (the engine cannot be
// unloaded).
TNewWebEngine EngineFactory() {
  static const TNewWebEngine factory = []() -> TNewWebEngine {
    void* module = dlopen(CORVINEL_WEBENGINE_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!module) return nullptr;
    return reinterpret_cast<TNewWebEngine>(dlsym(module, kNewWebEngine));
  }();
  if (!factory) throw Exception("The web browser cannot be loaded.");
  return factory;
}

}  // namespace

TWebPane::TWebPane(QWidget* Parent) : QWidget(Parent) {
  TWebEngineHooks hooks;
  hooks.Loading = [this](TLoadStatus Status) {
    switch (Status) {
      case TLoadStatus::Started:
        engineLoading_ = true;
        busy_ = true;
        break;
      case TLoadStatus::Succeeded: Ended(true); break;
      case TLoadStatus::Failed: Ended(false); break;
    }
  };
  hooks.OpenUrl = [](const std::string& Url) { OpenUrl(Url); };
  engine_.reset(EngineFactory()(this, std::move(hooks)));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(engine_->Widget());

  waitLimit_ = new QTimer(this);
  waitLimit_->setSingleShot(true);
  waitLimit_->setInterval(kWaitLimitMs);
  connect(waitLimit_, &QTimer::timeout, this, [this] {
    engineLoading_ = false;
    BeginWaiting();
  });
}

TWebPane::~TWebPane() = default;

QWebEngineView& TWebPane::View() const { return engine_->View(); }
QWebEnginePage& TWebPane::Page() const { return engine_->Page(); }

bool TWebPane::ScriptsEnabled() const { return engine_->ScriptsEnabled(); }

void TWebPane::ShowHtml(const std::string& Html) {
  reportHtml_ = Html;
  const QString path = "/page/" + QString::number(++pageNumber_);
  engine_->SetReportPage(path, QByteArray::fromStdString(HtmlForEngine(Html)));
  Load(std::string(kReportScheme) + ":" + path.toStdString(), false);
}

void TWebPane::Navigate(const std::string& Url) {
  reportHtml_.clear();
  Load(Url, true);
}

void TWebPane::Refresh() {
  // A load still waiting brings the document anew anyway.
  if (!holdsDocument_ || waiting_) return;
  busy_ = true;
  engine_->Reload();
}

void TWebPane::Load(const std::string& Url, bool Scripts) {
  location_ = Url;
  holdsDocument_ = true;
  busy_ = true;
  if (!engineLoading_) {
    Begin({Url, Scripts});
    return;
  }
  // A load the engine has begun is stopped and let end before the next begins: the engine can
  // drop a load asked for while the one before commits, and the pane would keep the old page.
  // Only the last page asked for in the meantime is loaded.
  const bool stopAsked = waiting_.has_value();
  waiting_ = TLoad{Url, Scripts};
  if (stopAsked) return;
  waitLimit_->start();
  engine_->Stop();
}

void TWebPane::Begin(const TLoad& Next) { engine_->Load(Next.Url, Next.Scripts); }

void TWebPane::BeginWaiting() {
  waitLimit_->stop();
  if (std::optional<TLoad> next = std::exchange(waiting_, std::nullopt)) Begin(*next);
}

void TWebPane::Ended(bool Ok) {
  engineLoading_ = false;
  // The end of a load that another replaced is not the document's: the replacing one goes on.
  if (waiting_) {
    BeginWaiting();
    return;
  }
  Completed(Ok);
}

void TWebPane::Completed(bool Ok) {
  if (!busy_) return;
  busy_ = false;
  ++completedLoads_;
  if (OnDocumentComplete) OnDocumentComplete(Ok);
}

void TWebPane::RenderedText(std::function<void(const std::string& Text)> Done) const {
  engine_->PlainText(
      [Done = std::move(Done)](const QString& text) { Done(HtmlFromUtf8(text.toStdString())); });
}

void TWebPane::Print(QPrinter& Printer, std::function<void(bool Ok)> Done) {
  engine_->Print(Printer, std::move(Done));
}

void TWebPane::PrintToPdf(const std::string& File, const QPageLayout& Layout,
                          std::function<void(bool Ok)> Done) {
  engine_->PrintToPdf(QString::fromStdString(File), Layout, std::move(Done));
}

}  // namespace corvinel::web
