/*
 * Turns a mouse drag into a rectangle of page pixels, paints it into a bitmap as an inverted
 * preview or a black burn, and puts the burned page into its TIFF file. The drawing half touches
 * only the bitmap in memory and clips to the page. The saving half depends on its order: the
 * backup is found or made first, unless none is wanted, and only then is the page replaced. A
 * failed backup ends the save with a message before the file is touched.
 */
#include "imaging/scan/Redaction.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/image/TiffFile.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"
#include "platform/ui/UiServices.h"

namespace corvinel {

namespace fs = std::filesystem;
using image::TBitmap;
using image::TPixelFormat;

// Each box has its own heap allocation, so the returned reference stays valid while the list
// grows, until Clear.
TBlackBox& TBlackBoxList::Add(const rtl::TRect& Rect) {
  items_.push_back(std::make_unique<TBlackBox>(TBlackBox{Rect}));
  return *items_.back();
}

// On a 200 by 150 page, a drag from (10, 100) to (-15, 110) gives {0, 100, 10, 110}. On false, Box
// keeps its old value.
bool DraggedBox(int32_t StartX, int32_t StartY, int32_t EndX, int32_t EndY, uint32_t Width,
                uint32_t Height, rtl::TRect& Box) {
  // Raised before the corners are ordered, so a drag wholly left of the page still marks column 0:
  // -5 to -15 gives left 0, right 0. A drag wholly above the page returns false.
  EndX = std::max(EndX, 0);
  const int64_t left = std::max<int64_t>(std::min(StartX, EndX), 0);
  // Widened to 64 bits before subtracting, so a width of 0 gives -1 and fails the test below
  // instead of wrapping round.
  const int64_t right = std::min<int64_t>(std::max(StartX, EndX), int64_t(Width) - 1);
  const int64_t top = std::max<int64_t>(std::min(StartY, EndY), 0);
  const int64_t bottom = std::min<int64_t>(std::max(StartY, EndY), int64_t(Height) - 1);
  if (left > right || top > bottom) return false;
  Box = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
  return true;
}

namespace {

// The darkest and the lightest index of a palette page: black and its inverse there.
struct TPaletteEnds {
  uint8_t Dark = 0, Light = 0;
};

// Ties go to the first darkest and the last lightest entry; an empty palette leaves both at 0.
TPaletteEnds PaletteEnds(const TBitmap& Page) {
  TPaletteEnds ends;
  unsigned dark = 256, light = 0;
  for (size_t i = 0; i < Page.Palette.size() && i < 256; ++i) {
    const unsigned grey = image::Grey(Page.Palette[i]);
    if (grey < dark) dark = grey, ends.Dark = uint8_t(i);
    if (grey >= light) light = grey, ends.Light = uint8_t(i);
  }
  return ends;
}

size_t BytesPerPixel(TPixelFormat Format) {
  switch (Format) {
    case TPixelFormat::Rgb888: return 3;
    case TPixelFormat::Rgba8888: return 4;
    default: return 1;
  }
}

}  // namespace

void ApplyBox(TBitmap& Page, const rtl::TRect& Rect, bool Fill) {
  if (Page.IsNull()) return;
  const int64_t left = std::max<int64_t>(Rect.Left, 0);
  const int64_t right = std::min<int64_t>(Rect.Right, int64_t(Page.Width()) - 1);
  const int64_t top = std::max<int64_t>(Rect.Top, 0);
  const int64_t bottom = std::min<int64_t>(Rect.Bottom, int64_t(Page.Height()) - 1);
  if (left > right || top > bottom) return;
  const TPixelFormat format = Page.Format();
  const TPaletteEnds ends = format == TPixelFormat::Indexed8 ? PaletteEnds(Page) : TPaletteEnds{};
  const size_t bytes = BytesPerPixel(format);
  for (int64_t y = top; y <= bottom; ++y) {
    uint8_t* line = Page.Line(uint32_t(y));
    for (int64_t x = left; x <= right; ++x) {
      switch (format) {
        case TPixelFormat::Mono: {
          // The leftmost pixel is the high bit: x = 10 lies in byte 1 under mask 0x20. XOR undoes
          // itself where two previews overlap, while OR leaves overlapping burns black.
          const uint8_t bit = uint8_t(0x80u >> (x & 7));
          uint8_t& b = line[x >> 3];
          b = Fill ? uint8_t(b | bit) : uint8_t(b ^ bit);
          break;
        }
        case TPixelFormat::Indexed8: {
          uint8_t& v = line[x];
          // Inverting is not reversible here: a colour other than Dark goes to Dark, and a second
          // inversion makes it Light.
          if (Fill) v = ends.Dark;
          else v = v == ends.Dark ? ends.Light : ends.Dark;
          break;
        }
        default: {
          // Grey, RGB and RGBA: every colour byte; an alpha byte stays (opaque once burned).
          uint8_t* p = line + size_t(x) * bytes;
          for (size_t c = 0; c < std::min<size_t>(bytes, 3); ++c)
            p[c] = Fill ? uint8_t(0) : uint8_t(255 - p[c]);
          if (Fill && bytes == 4) p[3] = 255;
          break;
        }
      }
    }
  }
}

namespace {

bool IsDelimiter(char c) { return c == '/' || c == '\\'; }

// The folder with a trailing delimiter of the kind the path already uses.
std::string WithDelimiter(const std::string& Folder) {
  if (Folder.empty() || IsDelimiter(Folder.back())) return Folder;
  const bool windows =
      Folder.find('\\') != std::string::npos && Folder.find('/') == std::string::npos;
  return Folder + (windows ? '\\' : '/');
}

}  // namespace

// With all settings blank, "/a/scan.tif" gives "/a/original_scan.tif"; suffix "_old" and folder
// "/k" give "/k/scan_old.tif".
std::string RedactBackupName(const std::string& FileName, const std::string& Prefix,
                             const std::string& Suffix, const std::string& Folder) {
  // Without this default the backup could get the name of the file itself, and the existence check
  // in MakeRedactBackup would then take the original for its own copy.
  const std::string prefix =
      text::Trim(Prefix).empty() && text::Trim(Suffix).empty() ? std::string("original_") : Prefix;
  size_t slash = FileName.find_last_of("/\\");
  const std::string ownFolder =
      slash == std::string::npos ? std::string() : FileName.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? FileName : FileName.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const std::string folder = text::Trim(Folder).empty() ? ownFolder : WithDelimiter(Folder);
  return folder + prefix + stem + Suffix + extension;
}

namespace {

// Copies the whole of a file into the open file fd: false when it cannot be read or written
// whole.
bool CopyInto(const std::string& From, int fd) {
  // Only this descriptor is closed here; fd stays open for the caller to close.
  const int in = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[65536];
  bool ok = true;
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // A write may take fewer bytes than asked, so the rest is sent again from where it stopped; a
    // result of 0 counts as failure, which keeps the loop from spinning.
    for (ssize_t done = 0; ok && done < got;) {
      const ssize_t put = ::write(fd, buffer + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      done += put > 0 ? put : 0;
    }
    if (!ok) break;
  }
  ::close(in);
  return ok;
}

}  // namespace

bool MakeRedactBackup(const TRedactTarget& Target) {
  if (Target.NoBackup) return true;
  const fs::path backup = RedactBackupName(Target.FileName, Target.BackupPrefix,
                                           Target.BackupSuffix, Target.BackupFolder);
  std::error_code ec;
  // After a first save the file already holds burned pixels, so copying again would replace the
  // untouched copy with a redacted one.
  if (fs::exists(backup, ec)) return true;
  rtl::SweepFolderOnce(backup.has_parent_path() ? backup.parent_path() : fs::path("."));
  // A copy cut short must never stand under the backup's name: a later save would trust it.
  std::string temp;
  int fd = -1;
  try {
    fd = rtl::CreateTempFile(backup.string(), rtl::TTempName::Tilde, temp);
  } catch (const Exception&) {
    return false;
  }
  const bool copied = CopyInto(Target.FileName, fd);
  // The close comes first in the test so that it runs even after a failed copy; its result counts
  // because some write errors are reported only then.
  if (::close(fd) != 0 || !copied) {
    ::unlink(temp.c_str());
    return false;
  }
  return rtl::CommitTempFile(temp, backup.string());
}

void WriteRedactedPage(const TRedactTarget& Target, const TBitmap& Page) {
  const auto compression =
      Page.IsBilevel() ? image::TTiffCompression::Group4 : image::TTiffCompression::Lzw;
  image::TTiffFile(Target.FileName).ReplacePage(Target.Page, Page, compression);
}

// False means only that the backup failed; a failure while writing the page leaves as an
// exception.
bool SaveRedaction(const TRedactTarget& Target, const TBitmap& Page) {
  if (!MakeRedactBackup(Target)) {
    ui::Ui().ShowMessage(
        "Changes NOT saved. Could not verify that the original image will not be lost.");
    return false;
  }
  WriteRedactedPage(Target, Page);
  return true;
}

}  // namespace corvinel
