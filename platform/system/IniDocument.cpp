/*
 * Keeps an INI file as a list of lines, each holding its text as read beside the name and value
 * parsed from it, so comments, blank lines and unknown text survive a load, a change and a save.
 * Lookups walk the list from the top and compare names through text::SameText. Edits replace,
 * insert or erase whole lines, and new ones come from Parse, so text and parsed fields stay in
 * step. The Check functions throw on input that would break the line format; the document does not
 * call them itself, so callers run them before a write.
 */
#include "platform/system/IniDocument.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"

namespace corvinel::sys::detail {

namespace {

bool HasLineBreak(std::string_view s) {
  // The explicit length 3 makes the NUL part of the set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

// A ']' would end the name early: "a]b" would read back as "a". The empty name passes, and the
// registry's root key uses it.
void CheckSectionName(std::string_view section) {
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos) {
    throw Exception("Invalid section name '" + std::string(section) + "'");
  }
}

void CheckKeyName(std::string_view key) {
  // Parse skips leading blanks, so the first character is judged after trimming too: " ;a" would
  // turn into a comment.
  const std::string trimmed = text::Trim(key);
  if (trimmed.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos ||
      trimmed[0] == '[' || trimmed[0] == ';') {
    throw Exception("Invalid key name '" + std::string(key) + "'");
  }
}

// Values may contain '=', because Parse splits at the first one only: "a=b=c" gives the value
// "b=c".
void CheckValue(std::string_view value) {
  if (HasLineBreak(value)) throw Exception("Invalid value '" + std::string(value) + "'");
}

TIniDocument::TLine TIniDocument::Parse(std::string raw) {
  TLine line;
  const std::string t = text::TrimLeft(raw);
  if (!t.empty() && t[0] == '[') {
    const size_t close = t.find(']');
    line.kind = Kind::Section;
    // The name starts at index 1, so its length is close - 1: for "[abc]", close is 4 and the
    // length 3. Without a ']' the rest of the line is the name.
    line.name = t.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else if (!t.empty() && t[0] != ';') {
    const size_t eq = t.find('=');
    if (eq != std::string::npos) {
      line.kind = Kind::Key;
      line.name = text::Trim(std::string_view(t).substr(0, eq));
      line.value = text::Trim(std::string_view(t).substr(eq + 1));
      // A line such as "=x" stays in the file, but no lookup finds it.
      if (line.name.empty()) line.kind = Kind::Other;
    }
  }
  // Moved last, once the trimmed copy has been taken from it.
  line.raw = std::move(raw);
  return line;
}

TIniDocument TIniDocument::Load(const std::filesystem::path& path) {
  TIniDocument doc;
  std::string bytes;
  if (!rtl::ReadWholeFile(path.string(), bytes)) return doc;
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t start = i;
    while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    // The line end is not part of the text; Save adds its own.
    doc.lines_.push_back(Parse(bytes.substr(start, i - start)));
    // CR LF counts as one end, and a lone CR or LF as one each. A break at the end of the file
    // adds no empty line.
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
  }
  return doc;
}

void TIniDocument::Save(const std::filesystem::path& path) const {
  std::string bytes;
  for (const TLine& line : lines_) {
    bytes += line.raw;
    bytes += "\r\n";
  }
  try {
    rtl::WriteFileAtomic(path.string(), bytes);
  } catch (const Exception&) {
    throw Exception("Unable to write to " + path.string());
  }
}

int TIniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section && text::SameText(lines_[i].name, section)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Gives lines_.size() for the last section, so header and result form a half-open range.
int TIniDocument::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return static_cast<int>(i);
}

bool TIniDocument::HasSection(std::string_view section) const { return FindSection(section) >= 0; }

std::vector<std::string> TIniDocument::Sections() const {
  std::vector<std::string> out;
  for (const TLine& line : lines_) {
    if (line.kind != Kind::Section) continue;
    bool seen = false;
    for (const std::string& s : out) seen = seen || text::SameText(s, line.name);
    if (!seen) out.push_back(line.name);
  }
  return out;
}

std::vector<std::string> TIniDocument::Keys(std::string_view section) const {
  std::vector<std::string> out;
  // Starts false, so lines above the first header belong to no section, not even the one with the
  // empty name.
  bool inSection = false;
  for (const TLine& line : lines_) {
    if (line.kind == Kind::Section) {
      inSection = text::SameText(line.name, section);
    } else if (inSection && line.kind == Kind::Key) {
      bool seen = false;
      for (const std::string& k : out) seen = seen || text::SameText(k, line.name);
      if (!seen) out.push_back(line.name);
    }
  }
  return out;
}

bool TIniDocument::Find(std::string_view section, std::string_view key, std::string& value) const {
  const std::string k = text::Trim(key);
  bool inSection = false;
  for (const TLine& line : lines_) {
    if (line.kind == Kind::Section) {
      inSection = text::SameText(line.name, section);
    } else if (inSection && line.kind == Kind::Key && text::SameText(line.name, k)) {
      // The first match wins; value is left alone when there is none.
      value = line.value;
      return true;
    }
  }
  return false;
}

void TIniDocument::AddSection(std::string_view section) {
  if (FindSection(section) >= 0) return;
  // A blank line between sections, as the files are usually laid out.
  if (!lines_.empty() && !text::Trim(lines_.back().raw).empty()) lines_.push_back(Parse(""));
  lines_.push_back(Parse("[" + std::string(section) + "]"));
}

void TIniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string k = text::Trim(key);
  std::string line = k + "=" + std::string(value);
  int header = FindSection(section);
  if (header < 0) {
    AddSection(section);
    lines_.push_back(Parse(std::move(line)));
    return;
  }
  // The first line of the key in any section of that name is the one readers see.
  bool inSection = false;
  for (TLine& l : lines_) {
    if (l.kind == Kind::Section) {
      inSection = text::SameText(l.name, section);
    } else if (inSection && l.kind == Kind::Key && text::SameText(l.name, k)) {
      // The line is rebuilt, so blanks around '=' go: "Key = 1" becomes "Key=2".
      l = Parse(l.name + "=" + std::string(value));  // keeps the key's spelling in the file
      return;
    }
  }
  // A new key goes after the last non-blank line of the first section.
  int end = SectionEnd(header);
  while (end - 1 > header && text::Trim(lines_[static_cast<size_t>(end - 1)].raw).empty()) --end;
  // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, end drops from 3 to 2
  // and the blank line still separates the sections.
  lines_.insert(lines_.begin() + end, Parse(std::move(line)));
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  // Every line of the key goes, or a second one would show through afterwards.
  const std::string k = text::Trim(key);
  bool inSection = false;
  bool erased = false;
  for (size_t i = 0; i < lines_.size();) {
    const TLine& l = lines_[i];
    if (l.kind == Kind::Section) {
      inSection = text::SameText(l.name, section);
    } else if (inSection && l.kind == Kind::Key && text::SameText(l.name, k)) {
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
      erased = true;
      // The next line has moved into position i, so i must not advance; l no longer refers to the
      // erased line.
      continue;
    }
    ++i;
  }
  return erased;
}

bool TIniDocument::EraseSection(std::string_view section) {
  bool erased = false;
  // Searches again after each erase, since the indexes have shifted and the same name may head
  // several sections. Comments inside them go too.
  for (int header = FindSection(section); header >= 0; header = FindSection(section)) {
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
    erased = true;
  }
  return erased;
}

}  // namespace corvinel::sys::detail
