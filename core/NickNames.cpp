#include "core/NickNames.h"

#include <filesystem>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/system/System.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

std::unique_ptr<rtl::TStringList> NewGroup() {
  auto group = std::make_unique<rtl::TStringList>();
  group->SetSorted(true);
  group->SetDuplicates(rtl::TDuplicates::dupIgnore);
  return group;
}

// The names of a group text: commas and blanks (any control character too) separate them;
// empty names are dropped.
void AddNames(std::string_view names, rtl::TStringList& group) {
  size_t i = 0;
  while (i < names.size()) {
    while (i < names.size() && (names[i] == ',' || static_cast<unsigned char>(names[i]) <= ' '))
      ++i;
    const size_t start = i;
    while (i < names.size() && names[i] != ',' && static_cast<unsigned char>(names[i]) > ' ') ++i;
    if (i > start) group.Add(std::string(names.substr(start, i - start)));
  }
}

// The lines of the nickname file, or none when it is missing or cannot be read.
std::vector<std::string> ReadNickNameFile() {
  std::string bytes;
  try {
    if (!sys::ReadFile(sys::MakerFolder() / "nickname.dat", bytes)) return {};
  } catch (const Exception&) {
    return {};
  } catch (const std::filesystem::filesystem_error&) {
    return {};
  }
  rtl::TStringList lines;
  lines.SetText(bytes);
  std::vector<std::string> result;
  result.reserve(static_cast<size_t>(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

}  // namespace

TNickNames::TNickNames() = default;
TNickNames::~TNickNames() = default;

bool TNickNames::AddGroup(std::string_view names, bool fromFile) {
  auto group = NewGroup();
  AddNames(names, *group);
  if (group->Count() == 0) return false;  // a line without names makes no group
  rtl::TStringList* g = group.get();
  for (int i = 0; i < g->Count(); ++i) NameIndex->AddObject(g->Strings(i), g);
  if (fromFile) {
    FileGroups->AddObject(g->Strings(0), g);
    FileGroupStore.push_back(std::move(group));
  } else {
    BuiltInGroups.push_back(std::move(group));
  }
  return true;
}

void TNickNames::Load() {
  if (Loaded_) return;
  std::lock_guard<std::mutex> lock(LoadLock);
  if (Loaded_) return;

  NameIndex = std::make_unique<rtl::TStringList>();
  NameIndex->SetDuplicates(rtl::TDuplicates::dupAccept);
  FileGroups = std::make_unique<rtl::TStringList>();

  bool fromFile = false;
  for (const std::string& line : ReadNickNameFile()) {
    // Each name stands between "!" marks: !ROBERT!BOB!
    std::string names = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
    for (char& c : names)
      if (c == '!') c = ',';
    fromFile |= AddGroup(names, true);
  }
  // A file without a single name is no better than a missing one.
  if (!fromFile) {
    for (std::string_view text : BuiltInNickNameTexts()) AddGroup(text, false);
  }
  NameIndex->SetSorted(true);
  Loaded_ = true;
}

void TNickNames::Unload() {
  std::lock_guard<std::mutex> lock(LoadLock);
  Loaded_ = false;
  NameIndex.reset();
  FileGroups.reset();
  FileGroupStore.clear();
  BuiltInGroups.clear();
}

// The first index entry equal to name (ignoring case), or -1.
int TNickNames::FirstIndexOf(std::string_view name) const {
  int index = 0;
  if (!NameIndex->Find(name, index)) return -1;
  while (index > 0 && text::CompareText(NameIndex->Strings(index - 1), name) == 0) --index;
  return index;
}

std::unique_ptr<rtl::TStringList> TNickNames::Variants(std::string_view firstName) {
  Load();
  auto result = NewGroup();
  const int first = FirstIndexOf(firstName);
  if (first < 0) return result;
  for (int i = first;
       i < NameIndex->Count() && text::CompareText(NameIndex->Strings(i), firstName) == 0; ++i) {
    const auto* group = static_cast<const rtl::TStringList*>(NameIndex->Objects(i));
    for (int k = 0; k < group->Count(); ++k) result->Add(group->Strings(k));
  }
  int own = 0;
  if (result->Find(firstName, own)) result->Delete(own);
  return result;
}

bool TNickNames::IsNickOf(std::string_view name, std::string_view other) {
  Load();
  const int first = FirstIndexOf(name);
  if (first < 0) return false;
  // Every group holding the name counts, whatever the case the name is given in.
  for (int i = first; i < NameIndex->Count() && text::CompareText(NameIndex->Strings(i), name) == 0;
       ++i) {
    const auto* group = static_cast<const rtl::TStringList*>(NameIndex->Objects(i));
    int at = 0;
    if (group->Find(other, at)) return true;
  }
  return false;
}

TNickNames& GlobalNickNames() {
  static TNickNames table;
  return table;
}

void ResetGlobalNickNames() { GlobalNickNames().Unload(); }

}  // namespace corvinel
