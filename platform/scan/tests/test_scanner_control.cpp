// The scanner control on SANE's "test" device: commands, events, page files and settings.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/image/TiffFile.h"
#include "platform/scan/ScannerControl.h"
#include "platform/system/System.h"
#include "tests/support/TempFolder.h"

namespace corvinel::scan {
namespace {

namespace fs = std::filesystem;
using testing::TTempFolder;

// A control on the test device at a low resolution, naming each page "page<n>.tif".
struct TControl {
  // Members are destroyed in reverse order, so Folder, declared ahead of Scan, outlives the
  // control that writes its pages there.
  TTempFolder Folder;
  TKScan Scan;
  // Ended takes a name for each OnPageEnd, even for a page that is then refused; Done takes one
  // only when OnPageDone fires. A page in Ended but not in Done was therefore not written.
  std::vector<std::string> Ended, Done, Errors;
  std::vector<int16_t> ErrorNumbers;
  bool Refuse = false;

  // Source 1 scans from the flatbed and 2, the default here, from the feeder. The handlers below
  // capture this, so a TControl must stay where it was built and not be copied or moved.
  explicit TControl(int source = 2) {
    Scan.DeviceName = "test";
    Scan.ScanSource = source;
    Scan.ScanResolution = 30;
    Scan.OnPageEnd = [this](TKScan& k) {
      // The number is the size of Ended before the push, so names start at page0.tif and do not
      // repeat within one control.
      const std::string name = (Folder / ("page" + std::to_string(Ended.size()) + ".tif"));
      Ended.push_back(name);
      if (!Refuse) k.PEFileName = name;
    };
    Scan.OnPageDone = [this](TKScan& k, int16_t&, std::string&) { Done.push_back(k.PEFileName); };
    Scan.OnError = [this](TKScan&, int16_t& n, std::string& text) {
      ErrorNumbers.push_back(n);
      Errors.push_back(text);
    };
  }
};

TEST(ScannerControl, MembersAnswerToTheirDispatchIds) {
  // Hosts may call by number instead of by name, so these pairs are fixed: changing an id breaks
  // such callers even though the names still resolve.
  const std::pair<const char16_t*, com::DispId> members[] = {
      {u"Action", 3},          {u"ActiveDialog", 5}, {u"DeviceMethod", 12},   {u"ScanDuplex", 29},
      {u"DeviceReserved", 66}, {u"IniFileName", 79}, {u"IniSectionName", 80}, {u"Display", 81},
      {u"PEFileName", 96},     {u"hDCCreate", 108}};
  TKScan scan;
  for (const auto& [name, id] : members) {
    // Starting from DISPID_UNKNOWN makes a lookup that leaves the id untouched fail the comparison
    // below.
    com::DispId found = com::DISPID_UNKNOWN;
    EXPECT_EQ(scan.GetIDsOfNames(name, found), com::S_OK);
    EXPECT_EQ(found, id);
  }
}

TEST(ScannerControl, FeederBatchWritesBilevelG4PagesUntilEmpty) {
  TControl c;
  c.Scan.Action(TKScan::kReserve);
  EXPECT_TRUE(c.Scan.DeviceReserved());
  // As a batch runs: until a scan command returns without a page.
  for (int i = 0; i < 12; ++i) {
    // An empty feeder raises no event, so the only sign of it is that Ended did not grow. The
    // device feeds ten pages: the eleventh command leaves the count at 10 and breaks. If the
    // feeder never ran out, the loop would stop at 12 and the assertion on 10 would fail instead
    // of the test hanging.
    const size_t before = c.Ended.size();
    c.Scan.Action(TKScan::kScan);
    if (c.Ended.size() == before) break;
  }
  ASSERT_EQ(c.Ended.size(), 10u);
  // Equal lists mean that each named page was also written, under the same name and in the same
  // order.
  EXPECT_EQ(c.Done, c.Ended);
  EXPECT_TRUE(c.Errors.empty());
  for (const auto& name : c.Done) {
    const image::TTiffFile file(name);
    ASSERT_EQ(file.PageCount(), 1);
    EXPECT_EQ(file.PageInfo(0).Compression, image::TTiffCompression::Group4);
    EXPECT_EQ(file.PageInfo(0).BitsPerPixel(), 1);
    EXPECT_DOUBLE_EQ(file.PageInfo(0).XResolution, 30);
  }
  c.Scan.Action(TKScan::kRelease);
  EXPECT_FALSE(c.Scan.DeviceReserved());
}

TEST(ScannerControl, GreyAndColourPagesAreLzw) {
  for (int mode : {1, 2}) {
    TControl c(1);
    c.Scan.ScanMode = mode;
    c.Scan.Action(TKScan::kReserve);
    // Device() is the device opened by the reserve, so its options can be set only after kReserve
    // and before the scan that is to use them.
    c.Scan.Device().SetOption("test-picture", "Color pattern");
    c.Scan.Action(TKScan::kScan);
    ASSERT_EQ(c.Done.size(), 1u) << mode;
    const auto info = image::TTiffFile(c.Done[0]).PageInfo(0);
    EXPECT_EQ(info.Compression, image::TTiffCompression::Lzw);
    EXPECT_EQ(info.BitsPerPixel(), mode == 1 ? 8 : 24);
  }
}

TEST(ScannerControl, PageWithoutAFileNameIsDropped) {
  TControl c(1);
  c.Refuse = true;
  c.Scan.Action(TKScan::kReserve);
  c.Scan.Action(TKScan::kScan);
  // OnPageEnd still fires for the dropped page, as that is where the host decides; with no name
  // given, neither OnPageDone nor a file follows.
  EXPECT_EQ(c.Ended.size(), 1u);
  EXPECT_TRUE(c.Done.empty());
  EXPECT_TRUE(fs::is_empty(c.Folder.Path()));
}

TEST(ScannerControl, DeviceFailureFiresOnErrorAndWritesNothing) {
  TControl c(1);
  c.Scan.Action(TKScan::kReserve);
  // With its pipe offered for select, the device's reader is let finish before the cancel.
  c.Scan.Device().SetOption("enable-test-options", "true");
  c.Scan.Device().SetOption("select-fd", "true");
  c.Scan.Device().SetOption("read-return-value", "SANE_STATUS_JAMMED");
  c.Scan.Action(TKScan::kScan);
  ASSERT_EQ(c.Errors.size(), 1u);
  // A device error reaches the host as the base plus the SANE status; SANE_STATUS_JAMMED is 6.
  EXPECT_EQ(c.ErrorNumbers[0], kScanErrorBase + 6);
  EXPECT_NE(c.Errors[0].find("jammed"), std::string::npos) << c.Errors[0];
  // The failure comes before the page is complete, so the host is not even asked for a file name.
  EXPECT_TRUE(c.Ended.empty());
  EXPECT_TRUE(fs::is_empty(c.Folder.Path()));
}

TEST(ScannerControl, UnwritablePageFileFiresOnError) {
  TControl c(1);
  // This replaces the handler set by TControl, so Ended stays empty here. The folder "missing" is
  // never created, which is what makes the write fail after a good scan.
  c.Scan.OnPageEnd = [&](TKScan& k) { k.PEFileName = (c.Folder / "missing" / "p.tif").string(); };
  c.Scan.Action(TKScan::kReserve);
  c.Scan.Action(TKScan::kScan);
  ASSERT_EQ(c.ErrorNumbers.size(), 1u);
  EXPECT_EQ(c.ErrorNumbers[0], kScanErrorWrite);
  EXPECT_TRUE(c.Done.empty());
}

TEST(ScannerControl, CommandFailuresThrowAndReachTheHostAsExceptions) {
  TKScan scan;
  EXPECT_THROW(scan.Action(TKScan::kScan), Exception);  // not reserved
  EXPECT_THROW(scan.Action(5), Exception);
  EXPECT_THROW(scan.Action(TKScan::kLoadSettings), Exception);  // no file
  scan.DeviceName = "no-such-backend:x";
  // Reserving an unknown device does not throw: a throw here would fail the test. The error
  // surfaces at the scan command below and has to name the device.
  scan.Action(TKScan::kReserve);
  com::TArguments args{com::Variant(int32_t(TKScan::kScan))};
  com::ExcepInfo excep;
  // Id 3 is Action, so putting the property runs the command. Through Invoke the C++ exception
  // must not escape to the host; it becomes DISP_E_EXCEPTION with its text in the excep record.
  EXPECT_EQ(scan.Invoke(3, com::DISPATCH_PROPERTYPUT, args, nullptr, &excep),
            com::DISP_E_EXCEPTION);
  EXPECT_NE(excep.description.find(u"no-such-backend:x"), std::u16string::npos);
}

TEST(ScannerControl, SettingsGoToTheirSectionAndBack) {
  TTempFolder folder;
  const fs::path ini = folder / "scan.ini";
  TKScan a;
  a.IniFileName = ini.string();
  a.IniSectionName = "Scan";
  a.DeviceName = "test";
  a.ScanSource = 3;
  a.ScanSize = 129;
  a.ScanResolution = 200;
  a.ScanMode = 1;
  a.ScanDensity = 7;
  a.Action(TKScan::kSaveSettings);
  // Reading the file directly pins the section and key names; a round trip alone would also pass
  // if saving and loading shared a wrong key.
  const sys::TIniFile file(ini);
  EXPECT_EQ(file.ReadInteger("Scan", "ScanSource", 0), 3);
  EXPECT_EQ(file.ReadString("Scan", "ScanDevice", ""), "test");

  TKScan b;
  b.IniFileName = ini.string();
  b.IniSectionName = "Scan";
  b.Action(TKScan::kLoadSettings);
  EXPECT_EQ(b.DeviceName, "test");
  EXPECT_EQ(b.ScanSize, 129);
  EXPECT_EQ(b.ScanResolution, 200);
  EXPECT_EQ(b.ScanMode, 1);
  EXPECT_EQ(b.ScanDensity, 7);
  // No line here sets ScanDuplex; it is expected along with source 3, which Settings() below turns
  // into both feeder and duplex.
  EXPECT_TRUE(b.ScanDuplex);
  EXPECT_EQ(b.ScanContrast, 256);  // missing keys keep their values
  const TDeviceSettings s = b.Settings();
  EXPECT_TRUE(s.UseFeeder);
  EXPECT_TRUE(s.Duplex);
  // Size 129 stands for a page 14 inches high, and mode 1 for grey.
  EXPECT_DOUBLE_EQ(s.Area.Height, 14.0);
  EXPECT_EQ(s.Pixels, TPixelKind::Grey);
}

TEST(ScannerControl, SettingsDialogRunsOnTheReservedDevice) {
  TControl c;
  std::string seen;
  c.Scan.ShowSettingsDialog = [&](TKScan&, TSaneDevice& d) { seen = d.Name(); };
  c.Scan.Action(TKScan::kReserve);
  // A dialog number other than kSettingsDialog must not call the handler, so seen is still empty
  // after the first command.
  c.Scan.ActiveDialog = 1;
  c.Scan.Action(TKScan::kShowDialog);
  EXPECT_EQ(seen, "");
  c.Scan.ActiveDialog = TKScan::kSettingsDialog;
  c.Scan.Action(TKScan::kShowDialog);
  EXPECT_EQ(seen, "test");
}

}  // namespace
}  // namespace corvinel::scan
