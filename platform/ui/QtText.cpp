#include "platform/ui/QtText.h"

#include <QList>
#include <QString>

#include "platform/text/Text.h"

namespace corvinel::ui {

QString ToQString(std::string_view Ansi) {
  QString result;
  result.reserve(static_cast<qsizetype>(Ansi.size()));
  for (unsigned char c : Ansi) {
    // Every code point of the code page lies in the basic plane.
    result.append(QChar(static_cast<char16_t>(c < 0x80 ? c : text::AnsiToCodePoint(c))));
  }
  return result;
}

std::string FromQString(const QString& Text) {
  std::string result;
  result.reserve(static_cast<std::size_t>(Text.size()));
  for (char32_t cp : Text.toUcs4()) result.push_back(text::CodePointToAnsi(cp));
  return result;
}

}  // namespace corvinel::ui
