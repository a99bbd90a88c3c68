#pragma once
// The elements of a text as one line each ("name a=v b=w", "/" for an end), from the streamed
// reader and from the tree's, so that tests and the fuzzer can hold the two to each other.
#include <span>
#include <string>
#include <string_view>

#include "platform/xml/Dom.h"
#include "platform/xml/Stream.h"

namespace corvinel::xml::testing {

class TRecorder final : public TStreamHandler {
 public:
  void StartElement(std::string_view name, std::span<const TAttribute> attributes) override {
    events += Utf8ToLatin1(name);
    for (const auto& [n, v] : attributes) events.append(" ").append(n).append("=").append(v);
    events += "\n";
  }
  void EndElement() override { events += "/\n"; }
  bool Restartable() const override { return true; }
  void Restart() override {
    events.clear();
    ++restarts;
  }
  std::string events;
  int restarts = 0;
};

// The same lines from the tree's reader.
inline void Describe(TNode element, std::string& out) {
  out += element.Name();
  element.ForEachAttribute([&](std::string_view n, std::string_view v) {
    out.append(" ").append(n).append("=").append(v);
  });
  out += "\n";
  for (TNode child = element.FirstChildElement(); child; child = child.NextSiblingElement())
    Describe(child, out);
  out += "/\n";
}

inline std::string TreeEvents(std::string_view text) {
  std::string out;
  Describe(TDocument::Parse(text)->Root(), out);
  return out;
}

inline std::string StreamEvents(std::string_view text) {
  TRecorder recorder;
  ParseStreamed(text, recorder);
  return recorder.events;
}

}  // namespace corvinel::xml::testing
