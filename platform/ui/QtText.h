#pragma once
// Text at the Qt boundary: the system's Windows-1252 std::string <-> QString. A character that
// Windows-1252 cannot hold becomes "?".
#include <string>
#include <string_view>

class QString;

namespace corvinel::ui {

QString ToQString(std::string_view Ansi);
std::string FromQString(const QString& Text);

}  // namespace corvinel::ui
