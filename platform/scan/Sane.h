#pragma once
// Scanners over SANE: the device list, one open device with the options a document scan sets
// (source, paper area, resolution, pixel kind) and its pages as bitmaps of platform/image.
//
// SANE is started on first use and stopped when the last device or list that needs it is gone.
// Every failure is a corvinel::Exception naming the device and SANE's reason; a feeder that runs
// empty is no failure but a scan without a page.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/rtl/Exception.h"

namespace corvinel::scan {

// A failure SANE reported, with its status (SANE_Status).
class EScanError : public Exception {
 public:
  EScanError(const std::string& message, int status) : Exception(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

// The pixels a scan asks the device for.
enum class TPixelKind { Bilevel, Grey, Colour };

// The part of the platform's paper a scan covers, in inches from the top left corner; a size of
// 0 takes the device's whole width or height. A larger size than the device scans is cut to it.
struct TScanArea {
  double Width = 0;
  double Height = 0;
  bool operator==(const TScanArea&) const = default;
};

struct TDeviceSettings {
  bool UseFeeder = true;  // feeder (true) or flatbed
  bool Duplex = false;    // both sides in one pass, where the feeder can
  int Dpi = 300;
  TPixelKind Pixels = TPixelKind::Bilevel;
  TScanArea Area;
  bool operator==(const TDeviceSettings&) const = default;
};

// One option of a device as its settings dialog shows it.
struct TDeviceOption {
  std::string Name;
  std::string Title;
  std::string Value;                  // the current value as text ("" for a button or group)
  std::vector<std::string> Choices;   // a list of texts or numbers, when the device gives one
  double Min = 0, Max = 0, Step = 0;  // a range, when Max > Min
  bool Settable = false;
};

// How long a device may keep a scan waiting without an answer, while a page starts or between
// its bytes, before the scan gives up (30 seconds unless set): a device that stays silent longer
// fails the page with EScanError, and the device takes no more scans. The wait keeps the
// user-interface thread painting (ui::IUi::ProcessEvents).
std::chrono::milliseconds SilenceLimit();
void SetSilenceLimit(std::chrono::milliseconds limit);
// The starts and reads a scan gave up on go on beside the program until the device answers; each
// then closes its device. Waits until none is left, at most `within`; false when some still wait.
bool AwaitAbandonedReads(std::chrono::milliseconds within);

// The names of the scanners SANE finds (it may leave out a backend that opens by name only, such
// as "test").
std::vector<std::string> DeviceNames();

class TSaneDevice {
 public:
  // Throws Exception("Could not open the scanner \"<name>\": <reason>").
  explicit TSaneDevice(const std::string& name);
  ~TSaneDevice();
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;

  const std::string& Name() const { return name_; }
  // Sets what the device has of the settings; what it lacks is left as it is (a flatbed-only
  // device ignores the feeder, a device without duplex scans one side). Setting the source again
  // may reload a feeder: a batch applies its settings once.
  void Apply(const TDeviceSettings& settings);
  bool HasFeeder() const;
  bool HasDuplex() const;

  // One page: nothing when the feeder is empty; Exception for any other failure (the device
  // is ready for the next scan afterwards). Pages scanned one after the other form a batch,
  // which ends with EndScan, a change of options, an empty feeder or a failure.
  std::optional<image::TBitmap> ScanPage();
  void EndScan();

  // The device's options for a settings dialog, and setting one by its text value
  // (Exception for an unknown option or a value the device refuses).
  std::vector<TDeviceOption> Options() const;
  void SetOption(const std::string& name, const std::string& value);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
  std::string name_;
};

}  // namespace corvinel::scan
