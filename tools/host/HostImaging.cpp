/*
 * Prepares the machine and the viewer for OCR and scanning. For OCR it copies the toolkit into a
 * fixed folder, records that folder in the registry, then sets the switches on the viewer's
 * widgets; for scanning it writes the default source to win.ini and sets the frame's switches. The
 * widgets are found by object name and driven through Qt properties, so this code needs no header
 * of theirs.
 */
#include "tools/host/HostImaging.h"

#include <QMetaObject>
#include <QString>
#include <QWidget>
#include <filesystem>
#include <system_error>

#include "platform/system/System.h"
#include "tools/host/Say.h"

namespace corvinel::tools {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOCRKey = "\\Software\\Velmor\\OCR";
constexpr const char* kOCRFolder = "C:\\Program Files\\Velmor\\OCR";
constexpr const char* kToolkitFile = "librtk.so";

bool InstallToolkit(const std::string& Toolkit) {
  std::error_code ec;
  const fs::path folder = sys::MapWindowsPath(kOCRFolder);
  fs::create_directories(folder, ec);
  // Skipped when the folder could not be made, so ec still holds the first error for the message.
  // A toolkit already there is replaced only by a newer one; otherwise it stays, and that is no
  // error.
  if (!ec) fs::copy_file(Toolkit, folder / kToolkitFile, fs::copy_options::update_existing, ec);
  if (ec) {
    Say("OCR stays off: the toolkit " + Toolkit + " could not be installed: " + ec.message());
    return false;
  }
  sys::TRegistry registry(sys::TRootKey::LocalMachine);
  registry.OpenKey(kOCRKey, true);
  // The registry keeps the Windows form of the path, ending in a backslash, while the copy above
  // used the mapped one.
  registry.WriteString("Path", std::string(kOCRFolder) + "\\");
  registry.CloseKey();
  return true;
}

}  // namespace

bool SwitchViewerOCROn(QWidget& Viewer, const std::string& Toolkit) {
  QWidget* frame = Viewer.findChild<QWidget*>("fraImage");
  QWidget* image = frame ? frame->findChild<QWidget*>("ImageHandler") : nullptr;
  if (!frame || !image) {
    Say("OCR stays off: the viewer has no image frame");
    return false;
  }
  if (!InstallToolkit(Toolkit)) return false;
  // The control's engine first; the frame's menu follows its OCREnabled, so that goes last.
  image->setProperty("OCREnabled", true);
  frame->setProperty("ShowOCR", true);
  frame->setProperty("ShowOCRPaste", true);
  frame->setProperty("OCREnabled", true);
  // Read back because the control decides whether OCR really came on; setting the property does
  // not tell.
  if (!image->property("OCREnabled").toBool()) {
    Say("OCR stays off: the toolkit did not start");
    return false;
  }
  return true;
}

void InstallScanner(const std::string& Source) {
  sys::TIniFile(sys::WindowsFolder() / "win.ini").WriteString("Twain", "Default Source", Source);
}

bool SwitchViewerScanOn(QWidget& Viewer) {
  QWidget* frame = Viewer.findChild<QWidget*>("fraImage");
  if (!frame) {
    Say("Scan stays off: the viewer has no image frame");
    return false;
  }
  frame->setProperty("IniFileName", QString::fromStdString((sys::Root() / "viewer.ini").string()));
  frame->setProperty("CanScan", true);
  frame->setProperty("ScanVisible", true);
  frame->setProperty("CanRedact", true);
  // Called by name, and last, so that the frame's actions are updated from the properties just
  // set.
  QMetaObject::invokeMethod(frame, "UpdateActions");
  return true;
}

}  // namespace corvinel::tools
