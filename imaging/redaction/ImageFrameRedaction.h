#pragma once
// Redaction in the image frame: the extension that opens the redaction window when the frame's
// Redaction action asks for it, on the page shown, and shows the page again afterwards.
#include <memory>

#include "imaging/frame/ImageFrameExtension.h"

namespace corvinel {

class TImageFrameRedaction : public TImageFrameExtension {
 public:
  bool OpenWindow(TfraImage& Frame, const std::string& Name,
                  const std::vector<std::string>& Arguments) override;

 private:
  static void Redact(TfraImage& Frame);
};

// The extension to give a frame (with the others) so that its Redaction action works.
std::unique_ptr<TImageFrameExtension> RedactionExtension();

}  // namespace corvinel
