#pragma once
#include <string>

namespace corvinel::tools {

class TWalk;

// OCR in the viewer: the page shown recognised from the host's OCR menu, the grantee's name
// selected with Shift held and copied as a name (last name first), then page 2 of the document
// recognised on its own. True when OCR is off.
bool WalkOCR(TWalk& walk);

// OCR of page 2 of the document shown when it came as one file of many pages (the sample
// county's back file): the walk names the cache's files of many pages and reads page 2's foot.
// True when OCR is off.
bool WalkOCROneFile(TWalk& walk);

// The TIFF pages of the page cache's first file of the document the viewer shows, its name in
// Name: 0 when there is none, -1 (said) when it cannot be read.
int ShownFirstFilePages(TWalk& walk, std::string& Name);

}  // namespace corvinel::tools
