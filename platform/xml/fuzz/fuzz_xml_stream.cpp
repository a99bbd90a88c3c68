// Feeds arbitrary text to the streamed reader (the plain reader first, libxml2 from the start
// when it gives up) and to the tree's reader: both give the same elements and attributes, or
// refuse the text with the same message. Any difference aborts: a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Stream.h"

namespace {

using namespace corvinel::xml;

class TRecorder final : public TStreamHandler {
 public:
  void StartElement(std::string_view name, std::span<const TAttribute> attributes) override {
    events += Utf8ToLatin1(name);
    for (const auto& [n, v] : attributes) events.append(" ").append(n).append("=").append(v);
    events += "\n";
  }
  void EndElement() override { events += "/\n"; }
  bool Restartable() const override { return true; }
  void Restart() override { events.clear(); }
  std::string events;
};

void Describe(TNode element, std::string& out) {
  out += element.Name();
  element.ForEachAttribute(
      [&](std::string_view n, std::string_view v) { out.append(" ").append(n).append("=").append(v); });
  out += "\n";
  for (TNode child = element.FirstChildElement(); child; child = child.NextSiblingElement())
    Describe(child, out);
  out += "/\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string streamed;
  try {
    TRecorder recorder;
    ParseStreamed(text, recorder);
    streamed = recorder.events;
  } catch (const corvinel::Exception& e) {
    streamed = std::string("refused: ") + e.what();
  }
  std::string tree;
  try {
    Describe(TDocument::Parse(text)->Root(), tree);
  } catch (const corvinel::Exception& e) {
    tree = std::string("refused: ") + e.what();
  }
  if (streamed != tree) std::abort();
  return 0;
}
