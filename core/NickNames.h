#pragma once
// The process-wide nickname table: groups of first names that stand for the same person
// (ROBERT, BOB, BOBBY). The groups come from the nickname file in the maker's folder, or, when
// that file is missing or empty, from the groups built into the library.
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace corvinel {

namespace rtl {
class TStringList;
}

class TNickNames {
 public:
  TNickNames();
  ~TNickNames();
  TNickNames(const TNickNames&) = delete;
  TNickNames& operator=(const TNickNames&) = delete;

  // Fills the table once; later calls do nothing.
  void Load();
  bool Loaded() const { return Loaded_; }
  // Empties the table; the next query loads it again.
  void Unload();

  // Every name of every group holding firstName, each once, sorted, without firstName itself;
  // empty when no group holds it.
  std::unique_ptr<rtl::TStringList> Variants(std::string_view firstName);
  // True when a group holding name also holds other.
  bool IsNickOf(std::string_view name, std::string_view other);

 private:
  bool AddGroup(std::string_view names, bool fromFile);
  int FirstIndexOf(std::string_view name) const;

  std::mutex LoadLock;

  std::vector<std::unique_ptr<rtl::TStringList>> BuiltInGroups;
  std::atomic<bool> Loaded_{false};
  std::unique_ptr<rtl::TStringList> NameIndex;  // one entry per name per group, object = the group
  std::unique_ptr<rtl::TStringList>
      FileGroups;  // first name of each file group, object = the group
  std::vector<std::unique_ptr<rtl::TStringList>> FileGroupStore;
};

// The one table of the process, created empty and not loaded.
TNickNames& GlobalNickNames();
// Unloads the global table, so that the next query reads the nickname file again (tests).
void ResetGlobalNickNames();

// The built-in groups: comma-separated upper-case names, the principal name first; a blank
// separates names like a comma.
const std::vector<std::string_view>& BuiltInNickNameTexts();

}  // namespace corvinel
