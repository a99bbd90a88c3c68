#pragma once
// Waiting for the browser engine in tests: it works in its own process and answers through the
// event loop. Wait for what the page renders, not for the load flag.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/web/WebPane.h"

namespace corvinel::testing {

// Generous: a page of megabytes under a sanitizer on a loaded machine takes its time.
inline bool WaitUntil(const std::function<bool()>& Done, int Milliseconds = 120000) {
  QElapsedTimer timer;
  timer.start();
  while (!Done()) {
    if (timer.elapsed() > Milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// The text the pane renders now (system text); empty when the engine gives none in time.
inline std::string RenderedText(const web::TWebPane& Pane) {
  // The answer may come after the wait gave up: it must find somewhere to go.
  auto text = std::make_shared<std::optional<std::string>>();
  Pane.RenderedText([text](const std::string& t) { *text = t; });
  WaitUntil([&text] { return text->has_value(); }, 60000);
  return text->value_or("");
}

// Runs a script of the test's own (in its own world: the page's scripts may be off) and gives
// its value; none when the engine does not answer in time.
inline std::optional<QVariant> RunScript(const web::TWebPane& Pane, const QString& Script) {
  auto value = std::make_shared<std::optional<QVariant>>();
  Pane.Page().runJavaScript(Script, QWebEngineScript::ApplicationWorld,
                            [value](const QVariant& v) { *value = v; });
  WaitUntil([&value] { return value->has_value(); }, 60000);
  return *value;
}

// Waits until the pane is idle and renders Needle; gives the last text seen.
inline std::string WaitForText(const web::TWebPane& Pane, const std::string& Needle) {
  std::string text;
  WaitUntil([&] {
    if (Pane.Busy()) return false;
    text = RenderedText(Pane);
    return text.find(Needle) != std::string::npos;
  });
  return text;
}

// How many sampled pixels of an image are not white.
inline int InkedPixels(const QImage& Image) {
  int n = 0;
  for (int y = 0; y < Image.height(); y += 4)
    for (int x = 0; x < Image.width(); x += 4)
      if ((Image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

}  // namespace corvinel::testing
