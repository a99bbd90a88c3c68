#pragma once
// The sample service's store: one SQLite file for what the controls save (orders with their
// search sets, grid layouts, usage events, stored analyses, HTML pages). Safe to use from the
// service's threads at once.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace corvinel::tools {

struct TStoredEvent {
  std::string Action, UserID, County, OrderID, Description, Xml;
};

class TSampleStore {
 public:
  // Opens (creating when missing) the store file. Throws Exception when it cannot.
  explicit TSampleStore(const std::filesystem::path& file);
  ~TSampleStore();
  TSampleStore(const TSampleStore&) = delete;
  TSampleStore& operator=(const TSampleStore&) = delete;

  // True when the store was created by this open (the caller seeds it).
  bool IsNew() const { return isNew_; }

  // Orders by company and order number; the XML is the whole order record.
  std::optional<std::string> LoadOrder(const std::string& company, const std::string& orderID);
  // Inserts or replaces; returns the order's record id (kept from the first save).
  int64_t SaveOrder(const std::string& company, const std::string& orderID,
                    const std::string& userID, const std::string& xml);
  std::optional<int64_t> OrderRecordID(const std::string& company, const std::string& orderID);
  bool DeleteOrder(const std::string& company, const std::string& orderID);
  std::vector<std::string> OrderNumbers(const std::string& company);

  // Text by kind ("layout", "analysis", "html") and key; an empty text removes the entry.
  std::optional<std::string> LoadText(const std::string& kind, const std::string& key);
  void SaveText(const std::string& kind, const std::string& key, const std::string& text);

  void AddEvent(const TStoredEvent& event);
  std::vector<TStoredEvent> Events(const std::string& orderID);

 private:
  void Exec(const char* sql);
  sqlite3* db_ = nullptr;
  bool isNew_ = false;
  std::unique_ptr<struct TStoreMutex> mutex_;
};

}  // namespace corvinel::tools
