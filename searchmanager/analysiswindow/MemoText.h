#pragma once
// Memo text at the Qt boundary: the system's lines end in CR LF, a Qt memo's in LF (and a
// selection's in the paragraph separator).
#include <string>
#include <string_view>

#include <QString>

#include "platform/text/Text.h"
#include "platform/ui/QtText.h"

namespace corvinel {

inline QString ToMemo(std::string_view text) {
  return ui::ToQString(text::StringReplace(std::string(text), "\r\n", "\n"));
}

inline std::string FromMemo(QString text) {
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  text.replace("\r\n", "\n");
  text.replace("\n", "\r\n");
  return ui::FromQString(text);
}

}  // namespace corvinel
