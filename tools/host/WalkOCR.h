#pragma once
namespace corvinel::tools {

class TWalk;

// OCR in the viewer: the page shown recognised from the frame's OCR menu, the grantee's name
// selected with Shift held and copied as a name (last name first). True when OCR is off.
bool WalkOCR(TWalk& walk);

}  // namespace corvinel::tools
