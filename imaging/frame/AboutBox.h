#pragma once
// The About box of the imaging part: the product's name, the library's own file version as the
// build number, and the maker's web address (a click opens it in the browser).
//
// The file version lives in the library file itself as a small fixed block (a signature, the
// most and the least significant version words and a check word), so the box reads it from
// whatever module file this code was linked into, as the system reads a module's version
// resource.
#include <QDialog>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class QLabel;

namespace corvinel {

// The fixed file version: major.minor in the most significant word, release.build in the least.
struct TFileVersion {
  uint32_t MS = 0;
  uint32_t LS = 0;
};

// What the box shows besides the build.
inline constexpr const char* kAboutCaption = "About Velmor Imaging";
inline constexpr const char* kAboutProduct = "Velmor Imaging";
inline constexpr const char* kAboutMakerIntro = "Developed by:";
inline constexpr const char* kAboutMaker = "Velmor Software";
inline constexpr const char* kAboutWebAddress = "www.velmor.com";

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAbout(QWidget* parent = nullptr);
  ~TfrmAbout() override;

  // Puts GetVersionText into lblBuild and shows the box modally (through the UI services).
  void ShowAbout();
  // "%d.%d.%d.%d" of the fixed file version of the library's own module file; empty when the
  // file carries no version or cannot be read.
  static std::string GetVersionText();
  // The same for any file.
  static std::string VersionTextOf(const std::filesystem::path& File);
  // Full path of the module file this code is linked into (not the host program's, when it is
  // a shared library); at most 260 characters.
  static std::string GetModulePath();
  // The version block that this build carries.
  static TFileVersion BuiltInVersion();
  // The bytes of a version block for Version, as they stand in a module file (tests, tools).
  static std::string VersionBlock(const TFileVersion& Version);

  // Opens "http://" + the clicked label's caption in the browser.
  void Label3Click();
  // How a web address is opened; the default asks the desktop (QDesktopServices). Returns
  // whether it was handed over.
  static std::function<bool(const std::string& Url)>& OpenUrl();

  QLabel* Label1 = nullptr;    // product name and version
  QLabel* Label8 = nullptr;    // "Build:"
  QLabel* lblBuild = nullptr;  // the version text
  QLabel* Label2 = nullptr;    // line introducing the maker
  QLabel* Label6 = nullptr;    // the maker's name
  QLabel* Label3 = nullptr;    // the maker's web address, without scheme

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Creates the box without an owner, shows it and releases it, also when showing fails
// (the frame's About commands).
void ShowImagingAbout();

}  // namespace corvinel
