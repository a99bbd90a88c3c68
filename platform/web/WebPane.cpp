#include "platform/web/WebPane.h"

#include <utility>

#include <QBuffer>
#include <QCoreApplication>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "platform/web/ReportText.h"
#include "platform/web/UrlOpener.h"

namespace corvinel::web {

namespace {

// How long a load asked for waits on the one before it to end, should the engine never say so.
constexpr int kWaitLimitMs = 5000;

// Once per process, before the first profile. The report scheme is local so that a click on a
// file link reaches the page's navigation check (the engine drops it silently for remote
// pages); the settings keep its pages from reading any file or remote address themselves.
void RegisterReportScheme() {
  static const bool done = [] {
    QWebEngineUrlScheme scheme(kReportScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  (void)done;
}

bool IsFile(const QUrl& url) { return url.scheme().compare("file", Qt::CaseInsensitive) == 0; }

// A page that never loads a file: a clicked link to one goes to the desktop's opener, any other
// file address (frame, redirect, typed) is refused.
class TPanePage : public QWebEnginePage {
 public:
  TPanePage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!IsFile(url)) return true;
    if (type == NavigationTypeLinkClicked) OpenUrl(url.toString(QUrl::FullyEncoded).toStdString());
    return false;
  }

  // A link that asks for a new window: its address goes to the desktop's opener.
  QWebEnginePage* createWindow(WebWindowType) override;
};

// Takes the address a new window would show, hands it to the opener and goes.
class TWindowCatcher : public QWebEnginePage {
 public:
  TWindowCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame && !done_) {
      done_ = true;
      OpenUrl(url.toString(QUrl::FullyEncoded).toStdString());
      deleteLater();
    }
    return false;
  }

 private:
  bool done_ = false;
};

QWebEnginePage* TPanePage::createWindow(WebWindowType) {
  return new TWindowCatcher(profile(), this);
}

}  // namespace

// Serves the pane's current report page; any other page of the scheme is not found.
class TReportSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void SetPage(const QString& path, QByteArray bytes) {
    path_ = path;
    bytes_ = std::move(bytes);
  }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestUrl().path() != path_) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(bytes_);
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
  }

 private:
  QString path_;
  QByteArray bytes_;
};

TWebPane::TWebPane(QWidget* Parent) : QWidget(Parent) {
  RegisterReportScheme();
  // A profile of the pane's own, in memory: no cookies or cache on disk.
  profile_ = new QWebEngineProfile(this);
  handler_ = new TReportSchemeHandler(this);
  profile_->installUrlSchemeHandler(kReportScheme, handler_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setObjectName("WebView");
  auto* page = new TPanePage(profile_, view_);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  view_->setPage(page);
  layout->addWidget(view_);

  waitLimit_ = new QTimer(this);
  waitLimit_->setSingleShot(true);
  waitLimit_->setInterval(kWaitLimitMs);
  connect(waitLimit_, &QTimer::timeout, this, [this] {
    engineLoading_ = false;
    BeginWaiting();
  });

  connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
    // A refused file address ends a "load" of its own that never replaced the document.
    if (IsFile(info.url())) return;
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        engineLoading_ = true;
        busy_ = true;
        break;
      case QWebEngineLoadingInfo::LoadSucceededStatus: Ended(true); break;
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadFailedStatus: Ended(false); break;
    }
  });
}

TWebPane::~TWebPane() {
  // The engine wants every page of a profile gone before the profile.
  delete view_;
  view_ = nullptr;
  delete profile_;
}

QWebEnginePage& TWebPane::Page() const { return *view_->page(); }

bool TWebPane::ScriptsEnabled() const {
  return Page().settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

void TWebPane::ShowHtml(const std::string& Html) {
  reportHtml_ = Html;
  const QString path = "/page/" + QString::number(++pageNumber_);
  handler_->SetPage(path, QByteArray::fromStdString(HtmlForEngine(Html)));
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
  Page().triggerAction(QWebEnginePage::Reload);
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
  Page().triggerAction(QWebEnginePage::Stop);
}

void TWebPane::Begin(const TLoad& Next) {
  Page().settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, Next.Scripts);
  Page().load(QUrl::fromEncoded(QByteArray::fromStdString(Next.Url)));
}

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
  Page().toPlainText(
      [Done = std::move(Done)](const QString& text) { Done(HtmlFromUtf8(text.toStdString())); });
}

void TWebPane::Print(QPrinter& Printer, std::function<void(bool Ok)> Done) {
  connect(
      view_, &QWebEngineView::printFinished, this, [Done = std::move(Done)](bool ok) { Done(ok); },
      Qt::SingleShotConnection);
  view_->print(&Printer);
}

}  // namespace corvinel::web
