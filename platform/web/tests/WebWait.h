#pragma once
// Waiting for the browser engine in tests: it works in its own process and answers through the
// event loop. Wait for what the page renders, not for the load flag.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <functional>
#include <optional>
#include <string>

#include "platform/web/WebPane.h"

namespace corvinel::testing {

inline bool WaitUntil(const std::function<bool()>& Done, int Milliseconds = 30000) {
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
  std::optional<std::string> text;
  Pane.RenderedText([&text](const std::string& t) { text = t; });
  WaitUntil([&text] { return text.has_value(); }, 10000);
  return text.value_or("");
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
