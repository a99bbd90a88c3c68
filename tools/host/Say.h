#pragma once
// What the host did, one line at a time on stdout (flushed, so a log shows it at once).
#include <string>

namespace corvinel::tools {

void Say(const std::string& line);

}  // namespace corvinel::tools
