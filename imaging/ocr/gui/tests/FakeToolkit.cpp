// A stand-in OCR toolkit for the engine's tests: it records every call it receives, runs each
// stage for a set number of slices, and answers with the statuses the test sets.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ocr/Rtk.h"

// C linkage keeps the plain names that dlsym looks up, and default visibility exports them even in
// a build that hides symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

using namespace corvinel::ocr;

namespace {

// Settings holds statuses by call name, plus "slices". Result lives here because its bytes are
// handed out by pointer after the call returns.
struct TFake {
  std::string Log;
  std::map<std::string, int> Settings;
  int Slice = 0;
  std::vector<uint8_t> Result;
};

TFake& Fake() {
  static TFake fake;
  return fake;
}

// A value of 0 set by the test counts as set and does not fall back to the default.
int Setting(const std::string& name, int otherwise) {
  auto it = Fake().Settings.find(name);
  return it == Fake().Settings.end() ? otherwise : it->second;
}

// Logs the call before choosing its answer, so failing calls show in the log too. Setting
// "RTKInit" to 5 makes that call return 5.
TRtkStatus Call(const char* name, TRtkStatus otherwise = kRtkOk) {
  Fake().Log += name;
  Fake().Log += ';';
  return static_cast<TRtkStatus>(Setting(name, otherwise));
}

// With the default of three slices the answers are kRtkOk, kRtkOk and then the final status. The
// count returns to 0 there for the next stage, while a cancelled stage leaves it where it stood.
TRtkStatus Stage(const char* name, TRtkStatus done) {
  TRtkStatus final = Call(name, done);
  if (++Fake().Slice < Setting("slices", 3)) return kRtkOk;
  Fake().Slice = 0;
  return final;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// Appends a zeroed record and writes its offset into the link at linkAt, which must already exist.
// Offsets stay valid when the vector moves as it grows, which pointers would not.
uint32_t Add(std::vector<uint8_t>& b, size_t size, size_t linkAt, uint32_t topLeft,
             uint32_t bottomRight, int cornersAt) {
  auto at = static_cast<uint32_t>(b.size());
  b.resize(b.size() + size, 0);
  Put32(b, linkAt, at);
  Put32(b, at + cornersAt, topLeft);
  Put32(b, at + cornersAt + 4, bottomRight);
  return at;
}

// One region, one line, one word of three characters: "A" read surely with two further
// readings; an illegible one at half confidence; "b" barely read with seven further readings
// offered. Corners past 32767 show that the halves are unsigned.
[[maybe_unused]] const std::vector<uint8_t>& Result() {
  using L = TRtkLayout;
  std::vector<uint8_t>& b = Fake().Result;
  // Rebuilt on each call, so a pointer from an earlier call must not be kept.
  b.assign(L::PageSize, 0);
  std::vector<uint8_t> alternatives = {0, '4', 'H', 0, 'h', 'k', 'l', 'I', 'L', 'B', '6', 0};
  uint32_t region = Add(b, L::NodeSize, L::PageFirstRegion, 10 | (20u << 16), 40000 | (60u << 16),
                        L::NodeTopLeft);
  uint32_t line = Add(b, L::NodeSize, region + L::NodeFirstChild, 10 | (20u << 16),
                      300 | (60u << 16), L::NodeTopLeft);
  uint32_t word = Add(b, L::NodeSize, line + L::NodeFirstChild, 10 | (20u << 16), 90 | (60u << 16),
                      L::NodeTopLeft);
  // The confidences 255, 128 and 2 come out as scores 100, 50 and 0.
  const struct {
    uint8_t Code, Confidence;
    uint16_t Run;
  } chars[] = {{'A', 255, 1}, {kRtkIllegible, 128, 0}, {'b', 2, 4}};
  // Starts at the word's child link and then moves to each character's next link, chaining the
  // three. The last link stays 0 and ends the list.
  size_t link = word + L::NodeFirstChild;
  int left = 10;
  for (const auto& c : chars) {
    uint32_t at =
        Add(b, L::CharSize, link, left | (20u << 16), (left + 25) | (50000u << 16), L::CharTopLeft);
    b[at + L::CharCode] = c.Code;
    b[at + L::CharConfidence] = c.Confidence;
    std::memcpy(b.data() + at + L::CharAlternatives, &c.Run, 2);
    link = at + L::CharNext;
    left += 30;
  }
  // The readings go after the last character, so the current size is their offset.
  Put32(b, L::PageAlternatives, static_cast<uint32_t>(b.size()));
  b.insert(b.end(), alternatives.begin(), alternatives.end());
  return b;
}

}  // namespace

// The test's side.
FAKE_EXPORT void FakeRtkReset() { Fake() = TFake{}; }
FAKE_EXPORT void FakeRtkSet(const char* name, int value) { Fake().Settings[name] = value; }
// The pointer holds until the next logged call or reset, since the string may move as it grows.
FAKE_EXPORT const char* FakeRtkLog() { return Fake().Log.c_str(); }

// The toolkit's side.
FAKE_EXPORT TRtkStatus RTKInit(const char*, const char*) { return Call("RTKInit"); }
FAKE_EXPORT TRtkStatus RTKClientCreate(TRtkHandle* client) {
  *client = 7;
  // The handle is written even when a failure is set, so a test can see that the caller goes by
  // the status.
  return Call("RTKClientCreate");
}
FAKE_EXPORT TRtkStatus RTKClientDestroy(TRtkHandle) { return Call("RTKClientDestroy"); }
FAKE_EXPORT TRtkStatus RTKClientDictUserSet(TRtkHandle, const char*) {
  return Call("RTKClientDictUserSet");
}
FAKE_EXPORT uint16_t RTKClientPageTotalGet(TRtkHandle) {
  return static_cast<uint16_t>(Call("RTKClientPageTotalGet", 4));
}
FAKE_EXPORT TRtkStatus RTKClientPageInsert(TRtkHandle, uint16_t index) {
  // Accepts just the index that matches the default count of 4. A refused call is not logged.
  return index == 4 ? Call("RTKClientPageInsert") : kRtkBadArgument;
}
FAKE_EXPORT TRtkStatus RTKClientPageNLock(TRtkHandle, uint16_t, TRtkHandle* page) {
  *page = 9;
  return Call("RTKClientPageNLock");
}
FAKE_EXPORT TRtkStatus RTKClientPageNUnlock(TRtkHandle, uint16_t) {
  return Call("RTKClientPageNUnlock");
}
FAKE_EXPORT TRtkStatus RTKClientPageDelete(TRtkHandle, uint16_t) {
  return Call("RTKClientPageDelete");
}
FAKE_EXPORT TRtkHandle RTKPageImageGet(TRtkHandle) { return 11; }
FAKE_EXPORT TRtkStatus RTKImageFileRead(TRtkHandle image, const char*, int32_t, int32_t) {
  // Expects the handle RTKPageImageGet gives, which shows that the caller passes the image and not
  // the page.
  return image == 11 ? Call("RTKImageFileRead") : kRtkBadHandle;
}
FAKE_EXPORT TRtkStatus RTKPageBWImageConvert(TRtkHandle, TRtkHandle) {
  return Stage("RTKPageBWImageConvert", kRtkConvertDone);
}
FAKE_EXPORT TRtkStatus RTKPageBWImageConvertCancel(TRtkHandle, TRtkHandle) {
  return Call("RTKPageBWImageConvertCancel");
}
FAKE_EXPORT TRtkStatus RTKPageInfoExportInit() { return Call("RTKPageInfoExportInit"); }
FAKE_EXPORT TRtkStatus RTKPageLocate(TRtkHandle, TRtkHandle) {
  return Stage("RTKPageLocate", kRtkLocateDone);
}
FAKE_EXPORT TRtkStatus RTKPageLocateCancel(TRtkHandle, TRtkHandle) {
  return Call("RTKPageLocateCancel");
}
// Progress of the stage under way: 30 after its first slice, 60 after its second...
FAKE_EXPORT uint16_t RTKPageProgressGet(TRtkHandle) {
  // A finished stage has its count back at 0, read as 100. Three slices give 30, 60 and 100, which
  // OCRFile shows as 43, 53 and 66 while locating.
  return static_cast<uint16_t>(Fake().Slice == 0 ? 100 : Fake().Slice * 30);
}
FAKE_EXPORT TRtkStatus RTKClientRecognizeMethodSet(TRtkHandle, int32_t value) {
  return value == 131 ? Call("RTKClientRecognizeMethodSet") : kRtkBadArgument;
}
FAKE_EXPORT TRtkStatus RTKClientIllegibleSet(TRtkHandle, int32_t value) {
  return value == 127 ? Call("RTKClientIllegibleSet") : kRtkBadArgument;
}
FAKE_EXPORT TRtkStatus RTKPageRecognize(TRtkHandle, TRtkHandle) {
  return Stage("RTKPageRecognize", kRtkRecognizeDone);
}
FAKE_EXPORT TRtkStatus RTKPageRecognizeCancel(TRtkHandle, TRtkHandle) {
  return Call("RTKPageRecognizeCancel");
}
#ifndef FAKE_RTK_WITHOUT_REPAGE
// Setting this name to 0 gives a null result, which ConvertPage reports as an error. Defining the
// macro leaves the function out, so looking it up fails.
FAKE_EXPORT const uint8_t* RTKPageREPageGet(TRtkHandle) {
  return Call("RTKPageREPageGet", 1) ? Result().data() : nullptr;
}
#endif

// Accepts any arguments, and a call that does arrive leaves its name in the log.
#define FAKE_UNCALLED(name) \
  FAKE_EXPORT TRtkStatus name(...) { return Call(#name, kRtkNotSupported); }
CORVINEL_RTK_UNCALLED(FAKE_UNCALLED)
