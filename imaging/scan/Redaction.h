#pragma once
// The bitmap and file work of redaction, without a GUI: the boxes the user drew, burning them
// into a page, the backup copy of the untouched file and writing the one redacted page back.
//
// Pixels are in the system's bitmap convention (platform/image/Bitmap.h): on a bilevel page ink
// (black) is bit 1, so burning a box sets its bits; pages of more bits burn black in their depth.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/Bitmap.h"
#include "platform/rtl/Geometry.h"

namespace corvinel {

// One rectangle in page pixels, edges inclusive, Left <= Right and Top <= Bottom.
struct TBlackBox {
  rtl::TRect Rect;
};

// The boxes drawn since the last save or clear; the list owns them.
class TBlackBoxList {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TBlackBox& Items(int32_t Index) const { return *items_.at(static_cast<size_t>(Index)); }
  TBlackBox& Add(const rtl::TRect& Rect);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TBlackBox>> items_;
};

// The box of a drag from (StartX, StartY) to (EndX, EndY) in page pixels: an end left of the
// page starts at column 0, the corners are ordered and the box is clipped to the page. False
// when nothing of it lies on the page.
bool DraggedBox(int32_t StartX, int32_t StartY, int32_t EndX, int32_t EndY, uint32_t Width,
                uint32_t Height, rtl::TRect& Box);

// Fill: every pixel of Rect (clipped to the page) becomes black; otherwise each is inverted.
void ApplyBox(image::TBitmap& Page, const rtl::TRect& Rect, bool Fill);

// Where the untouched copy of FileName goes: Folder (or FileName's own folder when blank) +
// Prefix + the name without its extension + Suffix + the extension. Prefix and Suffix both
// blank: the prefix "original_".
std::string RedactBackupName(const std::string& FileName, const std::string& Prefix,
                             const std::string& Suffix, const std::string& Folder);

struct TRedactTarget {
  std::string FileName;
  int32_t Page = 0;  // the TIFF page of FileName that was redacted
  std::string BackupPrefix, BackupSuffix, BackupFolder;
  bool NoBackup = false;
};

// An existing backup stays as it is (the oldest untouched copy survives); otherwise FileName is
// copied to it whole (through a temporary name, so a failed copy never stands as a backup).
// True when a backup stands behind the save, or none is wanted.
bool MakeRedactBackup(const TRedactTarget& Target);

// Writes Page in place of page Target.Page of its file (Group 4 for a bilevel page, LZW for
// others); every other page keeps its pixels, compression and resolution. The file is replaced
// through a temporary name, so a failure leaves it whole. Throws Exception on failure.
void WriteRedactedPage(const TRedactTarget& Target, const image::TBitmap& Page);

// The save of a redaction: the backup, or the refusal through the user interface ("Changes NOT
// saved. ...") with the file untouched; then the page. True when the page was written.
bool SaveRedaction(const TRedactTarget& Target, const image::TBitmap& Page);

}  // namespace corvinel
