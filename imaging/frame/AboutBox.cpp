/*
 * Carries the library's version as a small block of bytes inside the module file and shows it in a
 * modal dialog. ShowAbout finds the module's path, searches that file for the block and puts the
 * version into lblBuild before the box opens, while the title takes its numbers from the block in
 * memory. Writing and searching share BlockHead, PutWord and CheckWord, so a change of layout has
 * to keep them in step. The web address is a plain label that an event filter turns into a link.
 */
#include "imaging/frame/AboutBox.h"

#include <dlfcn.h>

#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <cstring>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

// The version this build of the library carries; the build may set it.
#ifndef CORVINEL_FILE_VERSION_MAJOR
#define CORVINEL_FILE_VERSION_MAJOR 1
#endif
#ifndef CORVINEL_FILE_VERSION_MINOR
#define CORVINEL_FILE_VERSION_MINOR 0
#endif
#ifndef CORVINEL_FILE_VERSION_RELEASE
#define CORVINEL_FILE_VERSION_RELEASE 0
#endif
#ifndef CORVINEL_FILE_VERSION_BUILD
#define CORVINEL_FILE_VERSION_BUILD 1
#endif

namespace corvinel {

namespace {

// The block as it stands in the file: signature, tag, MS, LS, check (little-endian words).
constexpr uint32_t kSignature = 0xFEEF04BDu;
constexpr size_t kTagSize = 12;
// 4 + 12 + 4 + 4 + 4 = 28 bytes, of which the first 16 are the head that VersionTextOf searches
// for.
constexpr size_t kBlockSize = 4 + kTagSize + 4 + 4 + 4;
constexpr size_t kMaxModulePath = 260;

struct TVersionBlock {
  uint32_t Signature;
  char Tag[kTagSize];
  uint32_t MS;
  uint32_t LS;
  uint32_t Check;
};
// There must be no padding: VersionTextOf picks the words at fixed distances behind the head, not
// through this struct.
static_assert(sizeof(TVersionBlock) == kBlockSize);

constexpr uint32_t CheckWord(uint32_t ms, uint32_t ls) { return ~(kSignature ^ ms ^ ls); }

// The mask keeps a minor number above 65535 from spilling into the major half; 1.0 gives
// 0x00010000.
constexpr uint32_t kMS = (uint32_t(CORVINEL_FILE_VERSION_MAJOR) << 16) |
                         (uint32_t(CORVINEL_FILE_VERSION_MINOR) & 0xFFFFu);
constexpr uint32_t kLS = (uint32_t(CORVINEL_FILE_VERSION_RELEASE) << 16) |
                         (uint32_t(CORVINEL_FILE_VERSION_BUILD) & 0xFFFFu);

// Kept in the module file even though nothing reads it in memory.
[[gnu::used]] const TVersionBlock kVersionBlock = {
    kSignature,
    {'C', 'v', 'l', 'F', 'i', 'l', 'e', 'V', 'e', 'r', '\0', '\0'},
    kMS,
    kLS,
    CheckWord(kMS, kLS)};

// Least significant byte first, by shifting, so the bytes do not depend on the machine's byte
// order.
void PutWord(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFFu));
}

// Reverses PutWord. The cast to uint8_t matters where char is signed: a byte of 0xF0 would
// otherwise fill the upper bits with ones.
uint32_t GetWord(const char* in) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | uint8_t(in[i]);
  return value;
}

// The first 16 bytes of a block: what a search looks for.
std::string BlockHead() {
  std::string head;
  PutWord(head, kSignature);
  head.append(kVersionBlock.Tag, kTagSize);
  return head;
}

std::string VersionText(const TFileVersion& v) {
  return std::to_string(v.MS >> 16) + "." + std::to_string(v.MS & 0xFFFFu) + "." +
         std::to_string(v.LS >> 16) + "." + std::to_string(v.LS & 0xFFFFu);
}

QFont Bold(QFont font) {
  font.setBold(true);
  return font;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle(ui::ToQString(kAboutCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(306, 155);

  auto label = [this](const char* name, const std::string& text, int x, int y, int w, int h) {
    auto* l = new QLabel(ui::ToQString(text), this);
    l->setObjectName(name);
    l->setGeometry(x, y, w, h);
    return l;
  };
  const TFileVersion built = BuiltInVersion();
  Label1 = label("Label1",
                 std::string(kAboutProduct) + " " + std::to_string(built.MS >> 16) + "." +
                     std::to_string(built.MS & 0xFFFFu),
                 12, 10, 282, 32);
  QFont title = Label1->font();
  title.setPixelSize(23);
  Label1->setFont(title);
  Label8 = label("Label8", "Build:", 12, 52, 50, 18);
  Label8->setFont(Bold(Label8->font()));
  // Stands here until ShowAbout puts in the text found in the file.
  lblBuild = label("lblBuild", "0.0.0.0", 64, 52, 230, 18);
  lblBuild->setFont(Bold(lblBuild->font()));
  lblBuild->setStyleSheet("color: red;");
  Label2 = label("Label2", kAboutMakerIntro, 12, 80, 282, 18);
  Label2->setFont(Bold(Label2->font()));
  Label6 = label("Label6", kAboutMaker, 12, 100, 282, 18);
  Label6->setFont(Bold(Label6->font()));
  Label3 = label("Label3", kAboutWebAddress, 12, 124, 282, 18);
  QFont link = Bold(Label3->font());
  link.setUnderline(true);
  Label3->setFont(link);
  Label3->setStyleSheet("color: blue;");
  Label3->setCursor(Qt::PointingHandCursor);
  Label3->installEventFilter(this);

  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TfrmAbout::~TfrmAbout() = default;

// The module file is searched again on every call; when it yields no version the label is left
// blank.
void TfrmAbout::ShowAbout() {
  lblBuild->setText(ui::ToQString(GetVersionText()));
  ui::ShowModal(*this);
}

std::string TfrmAbout::GetVersionText() { return VersionTextOf(GetModulePath()); }

std::string TfrmAbout::VersionTextOf(const std::filesystem::path& File) {
  std::ifstream in(File, std::ios::binary);
  if (!in) return {};
  const std::string head = BlockHead();
  // Read in chunks; the tail of each chunk is kept so that a block across two chunks is found.
  constexpr size_t kChunk = 1 << 20;
  std::string buffer;
  std::vector<char> chunk(kChunk);
  // The last read usually comes up short and fails the stream, yet its bytes count, so gcount
  // decides and not the stream's state.
  while (in) {
    in.read(chunk.data(), chunk.size());
    const auto got = size_t(in.gcount());
    if (got == 0) break;
    buffer.append(chunk.data(), got);
    size_t at = 0;
    while ((at = buffer.find(head, at)) != std::string::npos) {
      // The head is there but the block runs past the bytes read so far; at stays on it and the
      // next chunk can complete it.
      if (buffer.size() - at < kBlockSize) break;
      const char* block = buffer.data() + at + head.size();
      const uint32_t ms = GetWord(block), ls = GetWord(block + 4), check = GetWord(block + 8);
      if (check == CheckWord(ms, ls)) return VersionText({ms, ls});
      // A wrong check word means a chance match, so the search goes on one byte further.
      ++at;
    }
    // Keep what may still start a block.
    const size_t keep = std::min(buffer.size(), kBlockSize - 1);
    // Both cases leave at most the last 27 bytes, one fewer than a block, so no block already
    // checked is met again. With 1048576 bytes and a head at 1048560, from is 1048549 and the head
    // stands at 11 in the next round.
    const size_t from =
        at == std::string::npos ? buffer.size() - keep : std::min(at, buffer.size() - keep);
    buffer.erase(0, from);
  }
  return {};
}

std::string TfrmAbout::GetModulePath() {
  // Its address lies in the module this code is linked into, which is how dladdr finds that module
  // and not the host program.
  static const char anchor = 0;
  std::string path;
  Dl_info info{};
  if (dladdr(&anchor, &info) != 0 && info.dli_fname && *info.dli_fname) {
    // With an error code, a path that cannot be resolved leads to the fallback below instead of an
    // exception.
    std::error_code error;
    const auto full = std::filesystem::canonical(info.dli_fname, error);
    if (!error) path = full.string();
  }
  if (path.empty()) {
    // The main program: the loader may know it only by the name it was started with.
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) path = self.string();
  }
  if (path.size() > kMaxModulePath) path.resize(kMaxModulePath);
  return path;
}

TFileVersion TfrmAbout::BuiltInVersion() { return {kVersionBlock.MS, kVersionBlock.LS}; }

std::string TfrmAbout::VersionBlock(const TFileVersion& Version) {
  std::string block = BlockHead();
  PutWord(block, Version.MS);
  PutWord(block, Version.LS);
  PutWord(block, CheckWord(Version.MS, Version.LS));
  return block;
}

// Hands out a reference to one function for the whole process: assigning to it replaces the opener
// for later clicks, and assigning an empty one makes Label3Click open nothing.
std::function<bool(const std::string& Url)>& TfrmAbout::OpenUrl() {
  static std::function<bool(const std::string&)> open = [](const std::string& url) {
    return QDesktopServices::openUrl(QUrl(ui::ToQString(url)));
  };
  return open;
}

void TfrmAbout::Label3Click() {
  const std::string url = "http://" + ui::FromQString(Label3->text());
  if (OpenUrl()) OpenUrl()(url);
}

// Acts on the release of the left button. The label keeps receiving the mouse while the button is
// held, so the position check drops a press that was dragged off it; returning true ends the event
// here.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label3 && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Label3->rect().contains(mouse->position().toPoint())) {
      Label3Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void ShowImagingAbout() {
  // No owner; released also when showing throws.
  auto box = std::make_unique<TfrmAbout>(nullptr);
  box->ShowAbout();
}

}  // namespace corvinel
