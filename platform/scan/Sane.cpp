#include "platform/scan/Sane.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/UiServices.h"

namespace corvinel::scan {

namespace {

// SANE is started once, on first use, and stays up for the process: stopping it unloads the
// backends, and starting it again costs every backend's probe once more.
class TSaneLibrary {
 public:
  static std::shared_ptr<TSaneLibrary> Get() {
    static std::once_flag once;
    static std::shared_ptr<TSaneLibrary> library;
    std::call_once(once, [] {
      SANE_Int version = 0;
      const SANE_Status status = sane_init(&version, nullptr);
      if (status != SANE_STATUS_GOOD)
        throw Exception(std::string("Could not start SANE: ") + sane_strstatus(status));
      library.reset(new TSaneLibrary());
    });
    return library;
  }

 private:
  TSaneLibrary() = default;
};

}  // namespace

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool ContainsText(std::string_view text, std::string_view part) {
  auto it = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
  return it != text.end();
}

std::vector<std::string> StringChoices(const SANE_Option_Descriptor& d) {
  std::vector<std::string> out;
  if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST)
    for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s) out.emplace_back(*s);
  return out;
}

double FromWord(const SANE_Option_Descriptor& d, SANE_Word w) {
  return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
}

SANE_Word ToWord(const SANE_Option_Descriptor& d, double v) {
  return d.type == SANE_TYPE_FIXED ? SANE_FIX(v) : SANE_Word(std::lround(v));
}

std::string NumberText(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e12) return std::to_string(static_cast<long long>(v));
  std::string s = std::to_string(v);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

std::vector<std::string> DeviceNames() {
  auto library = TSaneLibrary::Get();
  const SANE_Device** list = nullptr;
  std::vector<std::string> names;
  if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return names;
  for (const SANE_Device** d = list; *d; ++d) names.emplace_back((*d)->name);
  return names;
}

namespace {

std::atomic<int64_t> gSilenceMs{30000};

// Backends that read the device on a thread of their own cancel it asynchronously: cancelled
// inside the allocator, that thread leaves the heap locked for good. After a failed read the
// reader is let run to its end (its pipe drained, two seconds at most) before the cancel.
void AwaitReader(SANE_Handle handle) {
  SANE_Int fd = -1;
  if (sane_get_select_fd(handle, &fd) != SANE_STATUS_GOOD || fd < 0) return;
  char sink[1 << 16];
  for (int waited = 0; waited < 2000; waited += 20) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) < 0) return;
    if (!(p.revents & (POLLIN | POLLHUP))) continue;
    const ssize_t n = ::read(fd, sink, sizeof sink);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;  // the writer is done
  }
}

// The device calls given up on that still wait on their device.
struct TAbandonedCalls {
  std::mutex Lock;
  std::condition_variable Ended;
  int Running = 0;
};

TAbandonedCalls& AbandonedCalls() {
  static TAbandonedCalls calls;
  return calls;
}

// A call into a device that blocks for as long as the device keeps quiet (starting a page,
// reading it), made on a thread of its own so that the scan can wait with a time limit, painting
// meanwhile (TSaneDevice::TState::Await). What a call keeps of its own is its thread's alone until
// it is done; the rest is shared under Lock. A scan that gives up leaves the call to finish on its
// own: it then closes the device, which nothing else uses any more.
struct TDeviceCall {
  std::shared_ptr<TSaneLibrary> Library;  // SANE stays up while the call runs
  SANE_Handle Handle = nullptr;

  std::mutex Lock;
  std::condition_variable Changed;
  const char* Doing;   // what the call waits on now, as a failure names it
  uint64_t Heard = 0;  // the device's signs of life so far
  bool Done = false;
  bool GaveUp = false;

  explicit TDeviceCall(const char* doing) : Doing(doing) {}
  virtual ~TDeviceCall() = default;

  // The call itself, on its thread: GOOD while the device may still be sending a page.
  virtual SANE_Status Call() = 0;

  // From the call: the device answered (`heard`), now to wait on `next` if given; true once the
  // scan has given up on the call.
  bool Hear(bool heard, const char* next = nullptr) {
    bool gaveUp = false;
    {
      const std::lock_guard<std::mutex> guard(Lock);
      if (heard) ++Heard;
      if (next) Doing = next;
      gaveUp = GaveUp;
    }
    Changed.notify_all();
    return gaveUp;
  }

  void Run() {
    const SANE_Status status = Call();
    bool gaveUp = false;
    {
      const std::lock_guard<std::mutex> guard(Lock);
      Done = true;
      gaveUp = GaveUp;
    }
    Changed.notify_all();
    if (!gaveUp) return;
    if (status == SANE_STATUS_GOOD) AwaitReader(Handle);
    sane_cancel(Handle);
    sane_close(Handle);
    TAbandonedCalls& calls = AbandonedCalls();
    {
      const std::lock_guard<std::mutex> guard(calls.Lock);
      --calls.Running;
    }
    calls.Ended.notify_all();
  }
};

// A page's start and its format: a device may take its time for either (warming up, feeding a
// sheet).
struct TPageStart : TDeviceCall {
  SANE_Status Started = SANE_STATUS_GOOD;
  SANE_Status Described = SANE_STATUS_GOOD;  // of the format
  SANE_Parameters Format{};

  TPageStart() : TDeviceCall("starting the scan") {}
  SANE_Status Call() override {
    Started = sane_start(Handle);
    if (Started != SANE_STATUS_GOOD) return Started;
    if (Hear(true, "reading the page format")) return Started;
    Described = sane_get_parameters(Handle, &Format);
    return Described;
  }
};

// One page's bytes, read straight into Data (a buffer the device keeps from page to page).
struct TPageRead : TDeviceCall {
  size_t Expected = 0;
  std::vector<uint8_t> Data;
  size_t Size = 0;  // bytes in
  bool TooLarge = false;
  SANE_Status Status = SANE_STATUS_GOOD;

  TPageRead() : TDeviceCall("reading the page") {}
  SANE_Status Call() override {
    constexpr size_t kRead = 1 << 17;
    for (bool gaveUp = false; !gaveUp;) {
      if (Data.size() < Size + kRead) Data.resize(std::max(Size + kRead, Expected + kRead));
      SANE_Int got = 0;
      Status = sane_read(Handle, Data.data() + Size, SANE_Int(kRead), &got);
      if (Status == SANE_STATUS_GOOD) Size += size_t(got);
      TooLarge = Size > image::kMaxPageBytes;
      gaveUp = Hear(Status == SANE_STATUS_GOOD && got > 0);
      if (Status != SANE_STATUS_GOOD || TooLarge) break;
    }
    if (Status != SANE_STATUS_GOOD && Status != SANE_STATUS_EOF) AwaitReader(Handle);
    return Status;
  }
};

std::string SecondsText(std::chrono::milliseconds limit) {
  const double seconds = double(limit.count()) / 1000;
  std::string text = std::to_string(seconds);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + (seconds == 1 ? " second" : " seconds");
}

}  // namespace

std::chrono::milliseconds SilenceLimit() { return std::chrono::milliseconds(gSilenceMs.load()); }

void SetSilenceLimit(std::chrono::milliseconds limit) {
  gSilenceMs.store(std::max<int64_t>(limit.count(), 1));
}

bool AwaitAbandonedReads(std::chrono::milliseconds within) {
  TAbandonedCalls& calls = AbandonedCalls();
  std::unique_lock<std::mutex> lock(calls.Lock);
  return calls.Ended.wait_for(lock, within, [&calls] { return calls.Running == 0; });
}

struct TSaneDevice::TState {
  std::shared_ptr<TSaneLibrary> Library;
  SANE_Handle Handle = nullptr;
  std::string Name;
  bool Scanning = false;        // pages started since the last cancel
  std::vector<uint8_t> Buffer;  // the page being read

  void EndScan() {
    if (Handle) sane_cancel(Handle);  // a device given up on is its call's to cancel
    Scanning = false;
  }

  // A device given up on stays with the call that waits on it (TDeviceCall).
  void CheckAnswering() const {
    if (!Handle)
      throw EScanError("Scanner \"" + Name + "\": the scanner stopped answering",
                       SANE_STATUS_IO_ERROR);
  }

  // Runs the call on a thread of its own and waits for it, painting meanwhile. A device silent
  // for the limit is given up: the call keeps it (and closes it once the device lets it go), the
  // device takes no more scans, and the scan fails with what the call waited on.
  void Await(const std::shared_ptr<TDeviceCall>& call) {
    call->Library = Library;
    call->Handle = Handle;
    std::thread thread([call] { call->Run(); });
    const std::chrono::milliseconds limit = SilenceLimit();
    const auto slice = std::min(limit, std::chrono::milliseconds(50));
    std::string gaveUpOn;
    {
      std::unique_lock<std::mutex> lock(call->Lock);
      uint64_t heard = 0;
      auto lastHeard = std::chrono::steady_clock::now();
      while (!call->Done) {
        call->Changed.wait_for(lock, slice);
        if (call->Done) break;
        const auto now = std::chrono::steady_clock::now();
        if (call->Heard != heard) {
          heard = call->Heard;
          lastHeard = now;
        } else if (now - lastHeard >= limit) {
          call->GaveUp = true;
          gaveUpOn = call->Doing;
          const std::lock_guard<std::mutex> guard(AbandonedCalls().Lock);
          ++AbandonedCalls().Running;
          break;
        }
        lock.unlock();
        try {
          ui::Ui().ProcessEvents();
        } catch (...) {
          // Painting is no part of the scan: the device is waited for all the same.
        }
        lock.lock();
      }
    }
    if (gaveUpOn.empty()) {
      thread.join();
      return;
    }
    thread.detach();  // it closes the device once the device lets it go
    Handle = nullptr;
    Scanning = false;
    throw EScanError("Scanner \"" + Name + "\": " + gaveUpOn + ": the scanner sent nothing for " +
                         SecondsText(limit),
                     SANE_STATUS_IO_ERROR);
  }

  // The active option of that name, or -1.
  SANE_Int Find(std::string_view name) const {
    for (SANE_Int i = 1;; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(Handle, i);
      if (!d) return -1;
      if (d->name && name == d->name && SANE_OPTION_IS_ACTIVE(d->cap)) return i;
    }
  }
  const SANE_Option_Descriptor& Descriptor(SANE_Int i) const {
    return *sane_get_option_descriptor(Handle, i);
  }
  bool Settable(SANE_Int i) const { return i > 0 && SANE_OPTION_IS_SETTABLE(Descriptor(i).cap); }

  [[noreturn]] void Fail(const std::string& what, SANE_Status status) const {
    throw EScanError("Scanner \"" + Name + "\": " + what + ": " + sane_strstatus(status), status);
  }

  void SetString(SANE_Int i, const std::string& value) {
    const auto& d = Descriptor(i);
    std::vector<char> buffer(std::max<size_t>(d.size, value.size() + 1), 0);
    std::memcpy(buffer.data(), value.c_str(), value.size());
    const SANE_Status status =
        sane_control_option(Handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
    if (status != SANE_STATUS_GOOD) Fail(std::string("setting ") + d.name, status);
  }
  // A number, moved into the option's range or onto the nearest of its listed values.
  void SetNumber(SANE_Int i, double value) {
    const auto& d = Descriptor(i);
    if (d.type != SANE_TYPE_INT && d.type != SANE_TYPE_FIXED) return;
    if (d.constraint_type == SANE_CONSTRAINT_RANGE) {
      const SANE_Range& r = *d.constraint.range;
      value = std::clamp(value, FromWord(d, r.min), FromWord(d, r.max));
    } else if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST && d.constraint.word_list[0] > 0) {
      double best = FromWord(d, d.constraint.word_list[1]);
      for (SANE_Int k = 1; k <= d.constraint.word_list[0]; ++k) {
        const double v = FromWord(d, d.constraint.word_list[k]);
        if (std::fabs(v - value) < std::fabs(best - value)) best = v;
      }
      value = best;
    }
    SANE_Word word = ToWord(d, value);
    const SANE_Status status =
        sane_control_option(Handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD) Fail(std::string("setting ") + d.name, status);
  }
  double Number(SANE_Int i) const {
    const auto& d = Descriptor(i);
    SANE_Word word = 0;
    if (d.size != sizeof(SANE_Word) ||
        sane_control_option(Handle, i, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD)
      return 0;
    return FromWord(d, word);
  }
  // The listed value that names the choice: exactly one of `names`, else one containing it.
  std::string Choice(SANE_Int i, std::initializer_list<std::string_view> names) const {
    const auto choices = StringChoices(Descriptor(i));
    for (auto n : names)
      for (const auto& c : choices)
        if (SameText(c, n)) return c;
    for (auto n : names)
      for (const auto& c : choices)
        if (ContainsText(c, n)) return c;
    return {};
  }
  std::string FeederChoice(bool duplex) const {
    const SANE_Int i = Find(SANE_NAME_SCAN_SOURCE);
    if (i < 0) return {};
    for (const auto& c : StringChoices(Descriptor(i))) {
      const bool feeder = ContainsText(c, "feeder") || ContainsText(c, "adf");
      if (feeder && ContainsText(c, "duplex") == duplex) return c;
    }
    return {};
  }
  // Millimetres: the option's range maximum; for pixels the value at the resolution set.
  void SetExtent(std::string_view name, double inches) {
    const SANE_Int i = Find(name);
    if (!Settable(i)) return;
    const auto& d = Descriptor(i);
    if (d.constraint_type != SANE_CONSTRAINT_RANGE) return;
    double value = FromWord(d, d.constraint.range->max);
    if (inches > 0) {
      if (d.unit == SANE_UNIT_MM) {
        value = std::min(value, inches * 25.4);
      } else if (d.unit == SANE_UNIT_PIXEL) {
        const SANE_Int r = Find(SANE_NAME_SCAN_RESOLUTION);
        if (r > 0) value = std::min(value, inches * Number(r));
      }
    }
    SetNumber(i, value);
  }
};

TSaneDevice::TSaneDevice(const std::string& name)
    : state_(std::make_unique<TState>()), name_(name) {
  state_->Library = TSaneLibrary::Get();
  state_->Name = name;
  const SANE_Status status = sane_open(name.c_str(), &state_->Handle);
  if (status != SANE_STATUS_GOOD || !state_->Handle)
    throw EScanError("Could not open the scanner \"" + name + "\": " + sane_strstatus(status),
                     status);
}

TSaneDevice::~TSaneDevice() {
  if (!state_->Handle) return;
  if (state_->Scanning) state_->EndScan();
  sane_close(state_->Handle);
}

void TSaneDevice::EndScan() {
  if (state_->Scanning) state_->EndScan();
}

bool TSaneDevice::HasFeeder() const {
  state_->CheckAnswering();
  return !state_->FeederChoice(false).empty();
}
bool TSaneDevice::HasDuplex() const {
  state_->CheckAnswering();
  return !state_->FeederChoice(true).empty();
}

void TSaneDevice::Apply(const TDeviceSettings& settings) {
  TState& s = *state_;
  s.CheckAnswering();
  EndScan();  // options are set between batches
  const SANE_Int source = s.Find(SANE_NAME_SCAN_SOURCE);
  if (s.Settable(source)) {
    std::string choice;
    if (settings.UseFeeder) {
      if (settings.Duplex) choice = s.FeederChoice(true);
      if (choice.empty()) choice = s.FeederChoice(false);
    } else {
      choice = s.Choice(source, {"Flatbed", "Normal"});
    }
    if (!choice.empty()) s.SetString(source, choice);
  }
  const SANE_Int mode = s.Find(SANE_NAME_SCAN_MODE);
  int depth = 8;
  if (s.Settable(mode)) {
    std::string choice;
    switch (settings.Pixels) {
      case TPixelKind::Bilevel:
        choice = s.Choice(mode, {SANE_VALUE_SCAN_MODE_LINEART, "Binary", "Black & White"});
        if (choice.empty()) {
          choice = s.Choice(mode, {SANE_VALUE_SCAN_MODE_GRAY, "Grey"});
          depth = 1;  // a grey device scanning one bit a pixel
        }
        break;
      case TPixelKind::Grey: choice = s.Choice(mode, {SANE_VALUE_SCAN_MODE_GRAY, "Grey"}); break;
      case TPixelKind::Colour:
        choice = s.Choice(mode, {SANE_VALUE_SCAN_MODE_COLOR, "Colour"});
        break;
    }
    if (!choice.empty()) s.SetString(mode, choice);
  }
  const SANE_Int bits = s.Find(SANE_NAME_BIT_DEPTH);
  if (s.Settable(bits)) s.SetNumber(bits, depth);
  const SANE_Int resolution = s.Find(SANE_NAME_SCAN_RESOLUTION);
  if (s.Settable(resolution)) s.SetNumber(resolution, settings.Dpi);
  // The origin first: the bottom right corner's range may depend on it.
  for (auto corner : {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y}) {
    const SANE_Int i = s.Find(corner);
    if (s.Settable(i) && s.Descriptor(i).constraint_type == SANE_CONSTRAINT_RANGE)
      s.SetNumber(i, FromWord(s.Descriptor(i), s.Descriptor(i).constraint.range->min));
  }
  s.SetExtent(SANE_NAME_SCAN_BR_X, settings.Area.Width);
  s.SetExtent(SANE_NAME_SCAN_BR_Y, settings.Area.Height);
}

std::optional<image::TBitmap> TSaneDevice::ScanPage() {
  TState& s = *state_;
  s.CheckAnswering();
  auto start = std::make_shared<TPageStart>();
  s.Await(start);
  if (start->Started == SANE_STATUS_NO_DOCS) {
    s.EndScan();
    return std::nullopt;
  }
  // A failure ends the batch; a page read to its end leaves it open for the next page, as SANE
  // wants it (cancelling between pages costs the backend a restart, and may reset a feeder).
  s.Scanning = true;
  struct TCancel {
    TState& s;
    bool Done = false;
    ~TCancel() {
      if (!Done) s.EndScan();
    }
  } cancel{s};
  if (start->Started != SANE_STATUS_GOOD) s.Fail("starting the scan", start->Started);
  if (start->Described != SANE_STATUS_GOOD) s.Fail("reading the page format", start->Described);
  const SANE_Parameters& p = start->Format;
  const bool colour = p.format == SANE_FRAME_RGB;
  if ((p.format != SANE_FRAME_GRAY && !colour) || !p.last_frame)
    throw Exception("Scanner \"" + s.Name + "\": the page comes in separate colour frames");
  if (p.depth != 1 && p.depth != 8 && p.depth != 16)
    throw Exception("Scanner \"" + s.Name + "\": unsupported depth " + std::to_string(p.depth));
  if (p.depth == 1 && colour)
    throw Exception("Scanner \"" + s.Name + "\": unsupported one-bit colour page");
  if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
      uint32_t(p.pixels_per_line) > image::kMaxPageSide)
    throw Exception("Scanner \"" + s.Name + "\": empty or oversized page");
  const size_t line = size_t(p.bytes_per_line);
  const size_t needed = size_t(p.pixels_per_line) * (colour ? 3 : 1) * size_t(p.depth) / 8;
  if (line < (p.depth == 1 ? (size_t(p.pixels_per_line) + 7) / 8 : needed))
    throw Exception("Scanner \"" + s.Name + "\": page lines shorter than their pixels");

  // The page's bytes as they come, read straight into a buffer the device keeps from page to
  // page; a device that does not know the height ends at EOF.
  if (p.lines > 0 && uint64_t(p.lines) * line > image::kMaxPageBytes)
    throw Exception("Scanner \"" + s.Name + "\": page too large");
  auto read = std::make_shared<TPageRead>();
  read->Expected = p.lines > 0 ? size_t(p.lines) * line : 0;
  read->Data = std::move(s.Buffer);
  s.Await(read);
  s.Buffer = std::move(read->Data);
  const std::vector<uint8_t>& data = s.Buffer;
  const size_t size = read->Size;
  if (read->TooLarge) throw Exception("Scanner \"" + s.Name + "\": page too large");
  if (read->Status != SANE_STATUS_EOF) s.Fail("reading the page", read->Status);
  cancel.Done = true;
  const uint32_t height = uint32_t(size / line);
  if (height == 0) throw Exception("Scanner \"" + s.Name + "\": the page came without lines");
  const uint32_t width = uint32_t(p.pixels_per_line);
  const auto format = p.depth == 1 ? image::TPixelFormat::Mono
                      : colour     ? image::TPixelFormat::Rgb888
                                   : image::TPixelFormat::Grey8;
  image::TBitmap page(width, height, format);
  const size_t samples = size_t(width) * (colour ? 3 : 1);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = data.data() + size_t(y) * line;
    uint8_t* to = page.Line(y);
    if (p.depth == 1) {
      // SANE's line art is 1 = black, most significant bit first: the bitmap's own convention.
      const size_t bytes = (size_t(width) + 7) / 8;
      std::memcpy(to, from, bytes);
      if (width % 8) to[bytes - 1] &= uint8_t(0xFF << (8 - width % 8));
    } else if (p.depth == 8) {
      std::memcpy(to, from, samples);
    } else {
      const auto* words = reinterpret_cast<const uint16_t*>(from);
      for (size_t k = 0; k < samples; ++k) {
        uint16_t w;
        std::memcpy(&w, words + k, sizeof w);
        to[k] = uint8_t(w >> 8);
      }
    }
  }
  return page;
}

std::vector<TDeviceOption> TSaneDevice::Options() const {
  state_->CheckAnswering();
  std::vector<TDeviceOption> out;
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(state_->Handle, i);
    if (!d) break;
    if (!d->name || !*d->name || !SANE_OPTION_IS_ACTIVE(d->cap) || d->type == SANE_TYPE_GROUP)
      continue;
    TDeviceOption o;
    o.Name = d->name;
    o.Title = d->title ? d->title : d->name;
    o.Settable = SANE_OPTION_IS_SETTABLE(d->cap);
    if (d->type == SANE_TYPE_STRING) {
      std::vector<char> buffer(size_t(std::max<SANE_Int>(d->size, 1)) + 1, 0);
      if (sane_control_option(state_->Handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) ==
          SANE_STATUS_GOOD)
        o.Value = buffer.data();
      o.Choices = StringChoices(*d);
    } else if (d->type == SANE_TYPE_BOOL) {
      o.Value = state_->Number(i) != 0 ? "yes" : "no";
      o.Choices = {"yes", "no"};
    } else if (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) {
      if (d->size != sizeof(SANE_Word)) continue;  // vectors stay with the device
      o.Value = NumberText(state_->Number(i));
      if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        o.Min = FromWord(*d, d->constraint.range->min);
        o.Max = FromWord(*d, d->constraint.range->max);
        o.Step = FromWord(*d, d->constraint.range->quant);
      } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Int k = 1; k <= d->constraint.word_list[0]; ++k)
          o.Choices.push_back(NumberText(FromWord(*d, d->constraint.word_list[k])));
      }
    } else {
      continue;  // buttons
    }
    out.push_back(std::move(o));
  }
  return out;
}

void TSaneDevice::SetOption(const std::string& name, const std::string& value) {
  TState& s = *state_;
  s.CheckAnswering();
  EndScan();
  const SANE_Int i = s.Find(name);
  if (!s.Settable(i)) throw Exception("Scanner \"" + s.Name + "\": no option \"" + name + "\"");
  const auto& d = s.Descriptor(i);
  if (d.type == SANE_TYPE_STRING) {
    s.SetString(i, value);
  } else if (d.type == SANE_TYPE_BOOL) {
    SANE_Word word = (value == "yes" || value == "1" || SameText(value, "true")) ? 1 : 0;
    const SANE_Status status =
        sane_control_option(s.Handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
    if (status != SANE_STATUS_GOOD) s.Fail("setting " + name, status);
  } else {
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    if (value.empty() || *end != '\0')
      throw Exception("Scanner \"" + s.Name + "\": \"" + value + "\" is no number for " + name);
    s.SetNumber(i, v);
  }
}

}  // namespace corvinel::scan
