#pragma once
// Pages that leave the pane (a map search, a file a report links to) go to the desktop's URL
// opener, started without a shell. Tests put a recorder in its place.
#include <functional>
#include <string>

namespace corvinel::web {

// Opens Url (already encoded) with the desktop's handler for its scheme; false when none took it.
using TUrlOpener = std::function<bool(const std::string& Url)>;

bool OpenUrl(const std::string& Url);

// Replaces the process-wide opener (an empty one restores the desktop's) and gives the previous.
TUrlOpener SetUrlOpener(TUrlOpener Opener);

}  // namespace corvinel::web
