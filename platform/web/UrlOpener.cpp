#include "platform/web/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>
#include <utility>

namespace corvinel::web {

namespace {

std::mutex gMutex;
TUrlOpener gOpener;

}  // namespace

bool OpenUrl(const std::string& Url) {
  TUrlOpener opener;
  {
    std::lock_guard lock(gMutex);
    opener = gOpener;
  }
  if (opener) return opener(Url);
  // QDesktopServices starts the desktop's handler (xdg-open) as a process of its own, the
  // address one argument: nothing in it reaches a shell.
  return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(Url)));
}

TUrlOpener SetUrlOpener(TUrlOpener Opener) {
  std::lock_guard lock(gMutex);
  return std::exchange(gOpener, std::move(Opener));
}

}  // namespace corvinel::web
