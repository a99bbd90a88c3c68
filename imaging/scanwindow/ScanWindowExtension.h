#pragma once
// What the scan window adds to an image frame: the frame's Scan action opens it
// (frame_window::Scan, with the scan file name and the caption as arguments) on the frame's
// pages and hands the page list back when it closes.
#include "imaging/frame/ImageFrameExtension.h"

namespace corvinel {

class TScanWindowExtension : public TImageFrameExtension {
 public:
  bool OpenWindow(TfraImage& Frame, const std::string& Name,
                  const std::vector<std::string>& Arguments) override;
};

}  // namespace corvinel
