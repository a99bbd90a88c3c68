/*
 * Carries out numbered scanner commands on one device, with the public fields as its settings.
 * Reserving only grants permission: Device() opens the scanner when a scan or the settings dialog
 * first needs it, and release, reset or loading a different device name closes it. A scan turns
 * the fields into TDeviceSettings, takes one page and writes it to the file the page-end handler
 * names. Failures while scanning or writing reach OnError, whereas a missing reservation, a device
 * that does not open or an unknown command throws out of Action.
 */
#include "platform/scan/ScannerControl.h"

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/scan/Twain.h"
#include "platform/system/System.h"

namespace corvinel::scan {

using com::Variant;

TKScan::TKScan() = default;
TKScan::~TKScan() = default;

// Odd values fall back instead of failing: a source other than 1 means the feeder, a resolution of
// 0 or less means 300, a mode other than 1 or 2 means bilevel. The flatbed overrides duplex, so
// ScanSource 1 with ScanDuplex set still scans one side.
TDeviceSettings TKScan::Settings() const {
  TDeviceSettings s;
  s.UseFeeder = ScanSource != 1;
  s.Duplex = s.UseFeeder && (ScanDuplex || ScanSource == 3);
  s.Dpi = ScanResolution > 0 ? ScanResolution : 300;
  s.Pixels = ScanMode == 2   ? TPixelKind::Colour
             : ScanMode == 1 ? TPixelKind::Grey
                             : TPixelKind::Bilevel;
  s.Area = PaperArea(ScanSize == 128 ? 0 : ScanSize == 129 ? 1 : -1);
  return s;
}

void TKScan::Action(int16_t command) {
  // Stored before the command runs, so reading Action back gives this number even when the command
  // threw.
  lastAction_ = command;
  switch (command) {
    case kReserve: reserved_ = true; break;
    case kRelease:
    case kReset:
      Close();
      reserved_ = false;
      break;
    case kScan: ScanOne(); break;
    case kPause: break;  // a scan command returns with its page: nothing runs between commands
    case kShowDialog:
      if (ActiveDialog == kSettingsDialog && ShowSettingsDialog)
        ShowSettingsDialog(*this, Device());
      break;
    case kLoadSettings: LoadSettings(); break;
    case kSaveSettings: SaveSettings(); break;
    default: throw Exception("Invalid scanner command " + std::to_string(command));
  }
}

void TKScan::Close() {
  device_.reset();
  applied_.reset();
}

TSaneDevice& TKScan::Device() {
  if (!reserved_) throw Exception("The scanner is not reserved");
  if (device_) return *device_;
  std::string name = DeviceName;
  if (name.empty()) {
    const auto names = DeviceNames();
    if (names.empty()) throw Exception("No scanner found");
    name = names.front();
  }
  device_ = std::make_unique<TSaneDevice>(name);
  applied_.reset();
  return *device_;
}

void TKScan::Error(int16_t number, std::string text) {
  if (OnError) OnError(*this, number, text);
}

void TKScan::ScanOne() {
  TSaneDevice& device = Device();  // a device that does not open fails the command
  std::optional<image::TBitmap> page;
  try {
    const TDeviceSettings settings = Settings();
    // Pages of a batch with unchanged settings skip Apply, since setting the source again may
    // reload the feeder.
    if (applied_ != settings) {
      // Cleared first, so that an Apply that throws halfway leaves nothing recorded and the next
      // scan applies everything again.
      applied_.reset();
      device.Apply(settings);
      applied_ = settings;
    }
    page = device.ScanPage();
  } catch (const EScanError& e) {
    // EScanError derives from Exception, so its handler has to come first to keep the status:
    // status 9 is reported as 20009.
    Error(int16_t(kScanErrorBase + e.Status()), e.what());
    return;
  } catch (const Exception& e) {
    Error(kScanErrorBase, e.what());
    return;
  }
  if (!page) return;
  // Without this, a handler that sets no name would have the page written to the previous page's
  // file.
  PEFileName.clear();
  if (OnPageEnd) OnPageEnd(*this);
  if (PEFileName.empty()) return;
  try {
    WriteScannedPage(PEFileName, *page, Settings().Dpi, PageSync);
  } catch (const Exception& e) {
    Error(kScanErrorWrite, e.what());
    return;
  }
  int16_t status = 0;
  std::string text;
  if (OnPageDone) OnPageDone(*this, status, text);
}

void TKScan::LoadSettings() {
  if (IniFileName.empty()) throw Exception("No settings file for the scanner");
  const sys::TIniFile ini(IniFileName);
  const std::string& s = IniSectionName;
  // The current value is the default for each key, so a key missing from the section leaves its
  // field as it was.
  ScanDensity = ini.ReadInteger(s, "ScanDensity", ScanDensity);
  ScanContrast = ini.ReadInteger(s, "ScanContrast", ScanContrast);
  ScanSource = ini.ReadInteger(s, "ScanSource", ScanSource);
  ScanDestination = ini.ReadInteger(s, "ScanDestination", ScanDestination);
  ScanDirection = ini.ReadInteger(s, "ScanDirection", ScanDirection);
  ScanSize = ini.ReadInteger(s, "ScanSize", ScanSize);
  ScanResolution = ini.ReadInteger(s, "ScanResolution", ScanResolution);
  ScanMode = ini.ReadInteger(s, "ScanMode", ScanMode);
  ScanDuplex = ScanSource == 3;
  const std::string device = ini.ReadString(s, "ScanDevice", DeviceName);
  if (device != DeviceName) {
    DeviceName = device;
    Close();  // the reserved device follows the settings
  }
}

void TKScan::SaveSettings() const {
  if (IniFileName.empty()) throw Exception("No settings file for the scanner");
  sys::TIniFile ini(IniFileName);
  const std::string& s = IniSectionName;
  ini.WriteInteger(s, "ScanDensity", ScanDensity);
  ini.WriteInteger(s, "ScanContrast", ScanContrast);
  ini.WriteInteger(s, "ScanSource", ScanSource);
  ini.WriteInteger(s, "ScanDestination", ScanDestination);
  ini.WriteInteger(s, "ScanDirection", ScanDirection);
  ini.WriteInteger(s, "ScanSize", ScanSize);
  ini.WriteInteger(s, "ScanResolution", ScanResolution);
  ini.WriteInteger(s, "ScanMode", ScanMode);
  ini.WriteString(s, "ScanDevice", DeviceName);
}

// Built once, on the first call, and shared by all controls, so the accessors take the object as
// an argument instead of capturing one.
const com::TDispatchTable& TKScan::Table() const {
  static const com::TDispatchTable table = [] {
    using K = TKScan;
    com::TDispatchTable t("KScan");
    com::TDispatchBuilder<K>(t)
        .Property(
            "Action", 3, [](K& k) { return Variant(k.lastAction_); },
            [](K& k, const Variant& v) { k.Action(v.ToInt16()); })
        .Property(
            "ActiveDialog", 5, [](K& k) { return Variant(k.ActiveDialog); },
            [](K& k, const Variant& v) { k.ActiveDialog = v.ToInt16(); })
        .Property(
            "DeviceMethod", 12, [](K& k) { return Variant(k.DeviceMethod); },
            [](K& k, const Variant& v) { k.DeviceMethod = v.ToInt16(); })
        .Boolean("ScanDuplex", 29, &K::ScanDuplex)
        .Property("DeviceReserved", 66, [](K& k) { return Variant(k.DeviceReserved()); })
        .Text("IniFileName", 79, &K::IniFileName)
        .Text("IniSectionName", 80, &K::IniSectionName)
        .Boolean("Display", 81, &K::Display)
        .Text("PEFileName", 96, &K::PEFileName)
        .Boolean("hDCCreate", 108, &K::hDCCreate);
    return t;
  }();
  return table;
}

}  // namespace corvinel::scan
