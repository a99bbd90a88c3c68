#pragma once
// The scanner control of scanner type 1: a late-bound object with its commands (`Action`), its
// settings in a section of an INI file and three events, scanning through SANE.
//
// Commands (`Action` := n): 1 reserve the device (it opens at its first use, so that the
// settings loaded after reserving choose it), 2 release it, 3 reset (closes whatever is
// open), 4 scan one page, 6 pause, 7 show the dialog `ActiveDialog` names (2: the settings),
// 8 load the settings from `IniFileName`/`IniSectionName`, 9 save them there. A command that
// fails throws corvinel::Exception (through Invoke: DISP_E_EXCEPTION with the text).
//
// A scan that gets a page fires `OnPageEnd`, in which the host names the file (`PEFileName`);
// the page is written there (G4 for a bilevel page, LZW otherwise) and `OnPageDone` fires. A host
// that leaves `PEFileName` empty refuses the page: nothing is written. A feeder that runs empty
// returns without an event; a device failure fires `OnError` with a number and SANE's reason.
//
// The settings section ("Scan"): "ScanDensity", "ScanContrast", "ScanDestination" and
// "ScanDirection" are kept as they are; "ScanSource" 1 flatbed, 2 feeder, 3 feeder on both
// sides (`ScanDuplex`); "ScanSize" 128 Letter, 129 Legal, any other the device's whole area;
// "ScanResolution" dots per inch (300); "ScanMode" 0 bilevel, 1 grey, 2 colour; "ScanDevice"
// the SANE device (empty: the first SANE finds).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/com/Dispatch.h"
#include "platform/rtl/FileIO.h"
#include "platform/scan/Sane.h"

namespace corvinel::scan {

// Error numbers of OnError: kScanErrorBase + SANE's status, and the page that could not be
// written.
inline constexpr int16_t kScanErrorBase = 20000;
inline constexpr int16_t kScanErrorWrite = 20100;

class TKScan : public com::TDispatchObject {
 public:
  // Action values.
  enum : int16_t {
    kReserve = 1,
    kRelease = 2,
    kReset = 3,
    kScan = 4,
    kPause = 6,
    kShowDialog = 7,
    kLoadSettings = 8,
    kSaveSettings = 9
  };
  static constexpr int16_t kSettingsDialog = 2;

  TKScan();
  ~TKScan() override;

  void Action(int16_t command);
  int16_t LastAction() const { return lastAction_; }
  bool DeviceReserved() const { return reserved_; }
  // The reserved device, opened now if it is not yet (Exception when it cannot be, or when
  // nothing is reserved).
  TSaneDevice& Device();

  int16_t ActiveDialog = 0;
  int16_t DeviceMethod = 0;
  bool ScanDuplex = false;
  std::string IniFileName;
  std::string IniSectionName;
  bool Display = false;
  std::string PEFileName;
  bool hDCCreate = false;
  // Whether each page file is flushed to disk as it is written, or left to its user to flush
  // (rtl::SyncFiles) once the batch is done.
  rtl::TSync PageSync = rtl::TSync::Durable;

  // The settings of the section.
  std::string DeviceName;
  int32_t ScanDensity = 16;
  int32_t ScanContrast = 256;
  int32_t ScanSource = 2;
  int32_t ScanDestination = 1;
  int32_t ScanDirection = 1;
  int32_t ScanSize = 128;
  int32_t ScanResolution = 300;
  int32_t ScanMode = 0;

  std::function<void(TKScan& Sender)> OnPageEnd;
  std::function<void(TKScan& Sender, int16_t& nStatus, std::string& strStatus)> OnPageDone;
  std::function<void(TKScan& Sender, int16_t& nError, std::string& strError)> OnError;
  // The settings dialog over the open device (a GUI fills it); without one command 7 does
  // nothing.
  std::function<void(TKScan& Sender, TSaneDevice& Device)> ShowSettingsDialog;

  // What a scan asks the device for, from the settings.
  TDeviceSettings Settings() const;

 protected:
  const com::TDispatchTable& Table() const override;

 private:
  void Close();
  void ScanOne();
  void LoadSettings();
  void SaveSettings() const;
  void Error(int16_t number, std::string text);

  std::unique_ptr<TSaneDevice> device_;
  bool reserved_ = false;
  std::optional<TDeviceSettings> applied_;  // what the open device was last given
  int16_t lastAction_ = 0;
};

}  // namespace corvinel::scan
