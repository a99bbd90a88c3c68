#include "imaging/redaction/ImageFrameRedaction.h"

#include <algorithm>

#include "imaging/frame/ImageFrame.h"
#include "imaging/redaction/RedactionWindow.h"
#include "platform/text/Text.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

std::unique_ptr<TImageFrameExtension> RedactionExtension() {
  return std::make_unique<TImageFrameRedaction>();
}

bool TImageFrameRedaction::OpenWindow(TfraImage& Frame, const std::string& Name,
                                      const std::vector<std::string>&) {
  if (Name != frame_window::Redaction) return false;
  Redact(Frame);
  return true;
}

void TImageFrameRedaction::Redact(TfraImage& Frame) {
  TfrmRedac window(Frame.window());
  // A multi-page file counts its TIFF pages in CurrentPage; its entry is the file shown.
  const auto& files = Frame.PageFiles;
  const bool inside = Frame.CurrentPage >= 0 && Frame.CurrentPage < int32_t(files.size());
  const std::string entry = Frame.MultiPage ? Frame.CurrentFile()
                            : inside        ? files[size_t(Frame.CurrentPage)]
                                            : "";
  // Without a page shown, CurrentFile may still name the page shown before.
  if (text::Trim(entry).empty() || !Frame.HasImage()) return;
  const int32_t shown = Frame.ImageHandler->CurrentPage();
  window.FileName = Frame.CurrentFile();
  window.Page = shown;
  window.BackupPrefix = Frame.RedactBackupPrefix;
  window.BackupSuffix = Frame.RedactBackupSuffix;
  window.BackupFolder = Frame.RedactBackupFolder;
  window.NoBackup = Frame.RedactNoBackup;
  window.Saved = false;
  ui::ShowModal(window);
  if (window.Saved && Frame.OnRedaction) Frame.OnRedaction(Frame);
  Frame.ClearPage();
  if (Frame.MultiPage) {
    // DisplayPage shows a multi-page file from its entry's index; then back to the page shown.
    const auto at = std::find(files.begin(), files.end(), window.FileName);
    Frame.CurrentPage = at == files.end() ? 0 : int32_t(at - files.begin());
  }
  Frame.DisplayPage();
  if (Frame.MultiPage && shown > 0) Frame.GotoPage(shown);
}

}  // namespace corvinel
