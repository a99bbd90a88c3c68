// The web pane's engine over Qt WebEngine, built into libcorvinel_webengine.so (see WebEngine.h).
#include "platform/web/WebEngine.h"

#include <QBuffer>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <memory>
#include <utility>

namespace corvinel::web {

namespace {

// The scheme report pages are served by ("corvinel-report:/page/N"); WebPane.h names it too.
constexpr char kScheme[] = "corvinel-report";

using TOpener = std::shared_ptr<const std::function<void(const std::string&)>>;

// Once per process, before the first profile. The report scheme is local so that a click on a
// file link reaches the page's navigation check (the engine drops it silently for remote
// pages); the settings keep its pages from reading any file or remote address themselves.
void RegisterReportScheme() {
  static const bool done = [] {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
  }();
  (void)done;
}

bool IsFile(const QUrl& url) { return url.scheme().compare("file", Qt::CaseInsensitive) == 0; }

void Open(const TOpener& opener, const QUrl& url) {
  if (*opener) (*opener)(url.toString(QUrl::FullyEncoded).toStdString());
}

// A page that never loads a file: a clicked link to one goes to the desktop's opener, any other
// file address (frame, redirect, typed) is refused.
class TPanePage : public QWebEnginePage {
 public:
  TPanePage(QWebEngineProfile* profile, QObject* parent, TOpener opener)
      : QWebEnginePage(profile, parent), opener_(std::move(opener)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool) override {
    if (!IsFile(url)) return true;
    if (type == NavigationTypeLinkClicked) Open(opener_, url);
    return false;
  }

  // A link that asks for a new window: its address goes to the desktop's opener.
  QWebEnginePage* createWindow(WebWindowType) override;

 private:
  TOpener opener_;
};

// Takes the address a new window would show, hands it to the opener and goes.
class TWindowCatcher : public QWebEnginePage {
 public:
  TWindowCatcher(QWebEngineProfile* profile, QObject* parent, TOpener opener)
      : QWebEnginePage(profile, parent), opener_(std::move(opener)) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame && !done_) {
      done_ = true;
      Open(opener_, url);
      deleteLater();
    }
    return false;
  }

 private:
  TOpener opener_;
  bool done_ = false;
};

QWebEnginePage* TPanePage::createWindow(WebWindowType) {
  return new TWindowCatcher(profile(), this, opener_);
}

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

class TWebEngine : public IWebEngine {
 public:
  TWebEngine(QWidget* parent, TWebEngineHooks hooks) {
    RegisterReportScheme();
    // A profile of the pane's own, in memory: no cookies or cache on disk.
    profile_ = new QWebEngineProfile(parent);
    handler_ = new TReportSchemeHandler(profile_);
    profile_->installUrlSchemeHandler(kScheme, handler_);
    view_ = new QWebEngineView(parent);
    view_->setObjectName("WebView");
    auto* page = new TPanePage(
        profile_, view_,
        std::make_shared<const std::function<void(const std::string&)>>(std::move(hooks.OpenUrl)));
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    view_->setPage(page);
    QObject::connect(page, &QWebEnginePage::loadingChanged, view_,
                     [loading = std::move(hooks.Loading)](const QWebEngineLoadingInfo& info) {
                       // A refused file address ends a "load" of its own that never replaced
                       // the document.
                       if (IsFile(info.url()) || !loading) return;
                       switch (info.status()) {
                         case QWebEngineLoadingInfo::LoadStartedStatus:
                           loading(TLoadStatus::Started);
                           break;
                         case QWebEngineLoadingInfo::LoadSucceededStatus:
                           loading(TLoadStatus::Succeeded);
                           break;
                         case QWebEngineLoadingInfo::LoadStoppedStatus:
                         case QWebEngineLoadingInfo::LoadFailedStatus:
                           loading(TLoadStatus::Failed);
                           break;
                       }
                     });
  }

  ~TWebEngine() override {
    // The engine wants every page of a profile gone before the profile.
    delete view_;
    delete profile_;
  }

  TWebEngine(const TWebEngine&) = delete;
  TWebEngine& operator=(const TWebEngine&) = delete;

  QWidget* Widget() override { return view_; }
  QWebEngineView& View() override { return *view_; }
  QWebEnginePage& Page() override { return *view_->page(); }

  void SetReportPage(const QString& Path, const QByteArray& Bytes) override {
    handler_->SetPage(Path, Bytes);
  }

  void Load(const std::string& Url, bool Scripts) override {
    Page().settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, Scripts);
    Page().load(QUrl::fromEncoded(QByteArray::fromStdString(Url)));
  }

  void Stop() override { Page().triggerAction(QWebEnginePage::Stop); }
  void Reload() override { Page().triggerAction(QWebEnginePage::Reload); }

  bool ScriptsEnabled() const override {
    return view_->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
  }

  void PlainText(std::function<void(const QString& Text)> Done) override {
    Page().toPlainText([Done = std::move(Done)](const QString& text) { Done(text); });
  }

  void Print(QPrinter& Printer, std::function<void(bool Ok)> Done) override {
    QObject::connect(
        view_, &QWebEngineView::printFinished, view_,
        [Done = std::move(Done)](bool ok) { Done(ok); }, Qt::SingleShotConnection);
    view_->print(&Printer);
  }

  void PrintToPdf(const QString& File, const QPageLayout& Layout,
                  std::function<void(bool Ok)> Done) override {
    QObject::connect(
        &Page(), &QWebEnginePage::pdfPrintingFinished, view_,
        [Done = std::move(Done)](const QString&, bool ok) { Done(ok); }, Qt::SingleShotConnection);
    Page().printToPdf(File, Layout);
  }

 private:
  QWebEngineProfile* profile_ = nullptr;
  TReportSchemeHandler* handler_ = nullptr;
  QWebEngineView* view_ = nullptr;
};

}  // namespace

}  // namespace corvinel::web

extern "C" corvinel::web::IWebEngine* CorvinelNewWebEngine(QWidget* Parent,
                                                           corvinel::web::TWebEngineHooks Hooks) {
  return new corvinel::web::TWebEngine(Parent, std::move(Hooks));
}
