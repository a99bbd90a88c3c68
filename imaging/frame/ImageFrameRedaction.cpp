// The frame's Redaction action: the window comes from the extension that knows it.
#include "imaging/frame/ImageFrame.h"

namespace corvinel {

void TfraImage::actRedacExecute() {
  if (!CanRedact) return;
  OpenWindow(frame_window::Redaction);
}

}  // namespace corvinel
