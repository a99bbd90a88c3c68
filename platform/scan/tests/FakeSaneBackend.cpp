// A SANE backend of the tests' own ("corvinelfake"), loaded by SANE's dll backend like any other
// (SANE_CONFIG_DIR names it in its dll.conf, LD_LIBRARY_PATH finds it). Its flatbed scans pages
// whose bytes follow from their place, (offset in the line + 3 * line) & 0xFF, in line art, grey
// or colour. The device "silent" sends nothing of a page until the test releases it
// (corvinel_fake_sane_release) or the scan is cancelled; the device "silent-start" does not even
// start a page until then, and "silent-format" gives no page's format until then. Each page waits for a release after the one its last page took, so a
// release that comes before the wait begins is not lost. It runs no thread of its own, so the
// threads of the scan layer are the only ones beside the caller's.
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

namespace {

enum TOption : SANE_Int { kCount, kMode, kResolution, kTlX, kTlY, kBrX, kBrY, kOptions };

const SANE_String_Const kModes[] = {SANE_VALUE_SCAN_MODE_LINEART, SANE_VALUE_SCAN_MODE_GRAY,
                                    SANE_VALUE_SCAN_MODE_COLOR, nullptr};
const SANE_Range kDpiRange{50, 600, 1};
const SANE_Range kMmRange{0, SANE_FIX(100), 0};

SANE_Option_Descriptor Describe(SANE_Int i) {
  SANE_Option_Descriptor d{};
  d.cap = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
  d.size = sizeof(SANE_Word);
  switch (i) {
    case kCount:
      d.name = "";
      d.title = SANE_TITLE_NUM_OPTIONS;
      d.type = SANE_TYPE_INT;
      d.cap = SANE_CAP_SOFT_DETECT;
      break;
    case kMode:
      d.name = SANE_NAME_SCAN_MODE;
      d.title = SANE_TITLE_SCAN_MODE;
      d.type = SANE_TYPE_STRING;
      d.size = 16;
      d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
      d.constraint.string_list = kModes;
      break;
    case kResolution:
      d.name = SANE_NAME_SCAN_RESOLUTION;
      d.title = SANE_TITLE_SCAN_RESOLUTION;
      d.type = SANE_TYPE_INT;
      d.unit = SANE_UNIT_DPI;
      d.constraint_type = SANE_CONSTRAINT_RANGE;
      d.constraint.range = &kDpiRange;
      break;
    default:
      d.name = i == kTlX   ? SANE_NAME_SCAN_TL_X
               : i == kTlY ? SANE_NAME_SCAN_TL_Y
               : i == kBrX ? SANE_NAME_SCAN_BR_X
                           : SANE_NAME_SCAN_BR_Y;
      d.title = d.name;
      d.type = SANE_TYPE_FIXED;
      d.unit = SANE_UNIT_MM;
      d.constraint_type = SANE_CONSTRAINT_RANGE;
      d.constraint.range = &kMmRange;
      break;
  }
  return d;
}

// The test's releases of silent pages.
std::mutex gLock;
std::condition_variable gChanged;
long gReleases = 0;

struct TDevice {
  bool Silent = false;        // the page's first bytes wait for a release
  bool SilentStart = false;   // the page's start waits for a release
  bool SilentFormat = false;  // the started page's format waits for a release
  SANE_Option_Descriptor Options[kOptions];
  std::string Mode = SANE_VALUE_SCAN_MODE_GRAY;
  SANE_Word Words[kOptions] = {kOptions, 0, 100, 0, 0, SANE_FIX(50.8), SANE_FIX(50.8)};
  // The page being scanned; Scanning and Cancelled under gLock, as a cancel may come from
  // another thread.
  bool Scanning = false;
  bool Cancelled = false;
  long ReleasesTaken = 0;  // under gLock
  size_t Sent = 0;

  // Waits for a release the device has not taken yet, or a cancel; false when cancelled.
  bool AwaitRelease(std::unique_lock<std::mutex>& lock) {
    gChanged.wait(lock, [this] { return Cancelled || gReleases > ReleasesTaken; });
    ReleasesTaken = gReleases;
    return !Cancelled;
  }

  SANE_Parameters Parameters() const {
    SANE_Parameters p{};
    const auto pixels = [&](TOption from, TOption to) {
      return SANE_Int(std::lround((SANE_UNFIX(Words[to]) - SANE_UNFIX(Words[from])) / 25.4 *
                                  Words[kResolution]));
    };
    p.pixels_per_line = pixels(kTlX, kBrX);
    p.lines = pixels(kTlY, kBrY);
    p.last_frame = SANE_TRUE;
    p.format = Mode == SANE_VALUE_SCAN_MODE_COLOR ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p.depth = Mode == SANE_VALUE_SCAN_MODE_LINEART ? 1 : 8;
    p.bytes_per_line = p.depth == 1 ? (p.pixels_per_line + 7) / 8
                                    : p.pixels_per_line * (p.format == SANE_FRAME_RGB ? 3 : 1);
    return p;
  }
};

const SANE_Device kDevice{"corvinelfake", "Corvinel", "test flatbed", "flatbed scanner"};
const SANE_Device* kDevices[] = {&kDevice, nullptr};

}  // namespace

extern "C" {

SANE_Status sane_corvinelfake_init(SANE_Int* version, SANE_Auth_Callback) {
  if (version) *version = SANE_VERSION_CODE(1, 0, 0);
  return SANE_STATUS_GOOD;
}

void sane_corvinelfake_exit(void) {}

SANE_Status sane_corvinelfake_get_devices(const SANE_Device*** list, SANE_Bool) {
  *list = kDevices;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_corvinelfake_open(SANE_String_Const name, SANE_Handle* handle) {
  const std::string n = name ? name : "";
  if (!n.empty() && n != "page" && n != "silent" && n != "silent-start" && n != "silent-format")
    return SANE_STATUS_INVAL;
  auto* d = new TDevice;
  d->Silent = n == "silent";
  d->SilentStart = n == "silent-start";
  d->SilentFormat = n == "silent-format";
  {
    const std::lock_guard<std::mutex> guard(gLock);
    d->ReleasesTaken = gReleases;
  }
  for (SANE_Int i = 0; i < kOptions; ++i) d->Options[i] = Describe(i);
  *handle = d;
  return SANE_STATUS_GOOD;
}

void sane_corvinelfake_close(SANE_Handle handle) { delete static_cast<TDevice*>(handle); }

const SANE_Option_Descriptor* sane_corvinelfake_get_option_descriptor(SANE_Handle handle,
                                                                      SANE_Int i) {
  if (i < 0 || i >= kOptions) return nullptr;
  return &static_cast<TDevice*>(handle)->Options[i];
}

SANE_Status sane_corvinelfake_control_option(SANE_Handle handle, SANE_Int i, SANE_Action action,
                                             void* value, SANE_Int* info) {
  auto* d = static_cast<TDevice*>(handle);
  if (info) *info = 0;
  if (i < 0 || i >= kOptions) return SANE_STATUS_INVAL;
  if (action == SANE_ACTION_GET_VALUE) {
    if (i == kMode) {
      std::strcpy(static_cast<char*>(value), d->Mode.c_str());
    } else {
      *static_cast<SANE_Word*>(value) = d->Words[i];
    }
    return SANE_STATUS_GOOD;
  }
  if (action != SANE_ACTION_SET_VALUE || i == kCount) return SANE_STATUS_INVAL;
  if (i == kMode) {
    const std::string mode = static_cast<const char*>(value);
    if (std::find_if(std::begin(kModes), std::end(kModes) - 1,
                     [&](SANE_String_Const m) { return mode == m; }) == std::end(kModes) - 1)
      return SANE_STATUS_INVAL;
    d->Mode = mode;
  } else {
    const SANE_Range& r = *d->Options[i].constraint.range;
    const SANE_Word w = *static_cast<SANE_Word*>(value);
    if (w < r.min || w > r.max) return SANE_STATUS_INVAL;
    d->Words[i] = w;
  }
  if (info) *info = SANE_INFO_RELOAD_PARAMS;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_corvinelfake_get_parameters(SANE_Handle handle, SANE_Parameters* p) {
  auto* d = static_cast<TDevice*>(handle);
  if (d->SilentFormat) {
    std::unique_lock<std::mutex> lock(gLock);
    if (d->Scanning && !d->AwaitRelease(lock)) return SANE_STATUS_CANCELLED;
  }
  *p = d->Parameters();
  return SANE_STATUS_GOOD;
}

SANE_Status sane_corvinelfake_start(SANE_Handle handle) {
  auto* d = static_cast<TDevice*>(handle);
  const SANE_Parameters p = d->Parameters();
  if (p.pixels_per_line <= 0 || p.lines <= 0) return SANE_STATUS_INVAL;
  std::unique_lock<std::mutex> lock(gLock);
  d->Cancelled = false;
  if (d->SilentStart && !d->AwaitRelease(lock)) return SANE_STATUS_CANCELLED;
  d->Scanning = true;
  d->Sent = 0;
  return SANE_STATUS_GOOD;
}

SANE_Status sane_corvinelfake_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max,
                                   SANE_Int* length) {
  auto* d = static_cast<TDevice*>(handle);
  *length = 0;
  {
    std::unique_lock<std::mutex> lock(gLock);
    if (d->Silent && d->Sent == 0 && !d->AwaitRelease(lock)) return SANE_STATUS_CANCELLED;
    if (d->Cancelled) return SANE_STATUS_CANCELLED;
    if (!d->Scanning) return SANE_STATUS_INVAL;
  }
  const SANE_Parameters p = d->Parameters();
  const size_t line = size_t(p.bytes_per_line), total = line * size_t(p.lines);
  if (d->Sent >= total) return SANE_STATUS_EOF;
  // Parts of at most 1000 bytes: a page comes in many reads.
  const size_t n = std::min({size_t(std::max(max, 0)), size_t(1000), total - d->Sent});
  for (size_t k = 0; k < n; ++k) {
    const size_t at = d->Sent + k;
    data[k] = SANE_Byte((at % line + 3 * (at / line)) & 0xFF);
  }
  d->Sent += n;
  *length = SANE_Int(n);
  return SANE_STATUS_GOOD;
}

void sane_corvinelfake_cancel(SANE_Handle handle) {
  auto* d = static_cast<TDevice*>(handle);
  {
    const std::lock_guard<std::mutex> guard(gLock);
    d->Cancelled = true;
    d->Scanning = false;
  }
  gChanged.notify_all();
}

SANE_Status sane_corvinelfake_set_io_mode(SANE_Handle, SANE_Bool nonBlocking) {
  return nonBlocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_corvinelfake_get_select_fd(SANE_Handle, SANE_Int*) {
  return SANE_STATUS_UNSUPPORTED;
}

// Lets every silent page or start that waits now come, or the next one of each device.
void corvinel_fake_sane_release(void) {
  {
    const std::lock_guard<std::mutex> guard(gLock);
    ++gReleases;
  }
  gChanged.notify_all();
}

}  // extern "C"
