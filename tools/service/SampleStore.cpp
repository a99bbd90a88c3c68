/*
 * Keeps orders, keyed texts and an event log in one SQLite file over a single connection. The
 * constructor opens the file and creates the tables; after that each load, save, delete or list
 * call locks the store's mutex, prepares its own statement, binds, steps and copies the results
 * out. SQLite errors from preparing or stepping surface as Exception, while a missing row is an
 * ordinary result such as nullopt, false or an empty list.
 */
#include "tools/service/SampleStore.h"

#include <sqlite3.h>

#include <mutex>

#include "platform/rtl/Exception.h"

namespace corvinel::tools {

// Completed here, ahead of the constructor and destructor, because the unique_ptr that holds it
// needs the full type to delete it.
struct TStoreMutex {
  std::mutex m;
};

namespace {

// One prepared statement, finalized on every way out.
class TStatement {
 public:
  TStatement(sqlite3* db, const char* sql) : db_(db) {
    // A throw here skips the destructor, but nothing leaks: SQLite leaves the statement null when
    // preparing fails.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw Exception(std::string("Store query failed: ") + sqlite3_errmsg(db));
  }
  ~TStatement() { sqlite3_finalize(stmt_); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  // Parameter numbers start at 1, column numbers in Text and Int at 0. Text goes in as a blob,
  // which keeps embedded zero bytes, and SQLite never treats a blob as equal to a text value, even
  // in a TEXT column. Keys therefore match only when they are bound through here as well; a quoted
  // literal in the SQL would find nothing. SQLITE_TRANSIENT makes SQLite copy the bytes, so the
  // string may go away before Step.
  TStatement& Bind(int i, const std::string& text) {
    sqlite3_bind_blob(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  TStatement& Bind(int i, int64_t value) {
    sqlite3_bind_int64(stmt_, i, value);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw Exception(std::string("Store query failed: ") + sqlite3_errmsg(db_));
  }
  std::string Text(int column) const {
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read back
    // as an empty string.
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string();
  }
  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

TSampleStore::TSampleStore(const std::filesystem::path& file)
    : mutex_(std::make_unique<TStoreMutex>()) {
  std::error_code ec;
  // Must be asked before the open below, which creates the file.
  isNew_ = !std::filesystem::exists(file, ec);
  if (!file.parent_path().empty()) std::filesystem::create_directories(file.parent_path(), ec);
  if (sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle that has to be closed, and the message must be copied
    // before that.
    std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw Exception("Cannot open the store " + file.string() + ": " + why);
  }
  // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  try {
    // These run on every open, but an existing table is left as it is, so changing a column list
    // here does not alter a store already on disk.
    Exec(
        "CREATE TABLE IF NOT EXISTS orders (record_id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "company TEXT NOT NULL, order_id TEXT NOT NULL, user_id TEXT, xml BLOB, "
        "UNIQUE(company, order_id))");
    Exec(
        "CREATE TABLE IF NOT EXISTS texts (kind TEXT NOT NULL, key TEXT NOT NULL, text BLOB, "
        "PRIMARY KEY(kind, key))");
    Exec(
        "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        "logged TEXT DEFAULT CURRENT_TIMESTAMP, action TEXT, user_id TEXT, county TEXT, "
        "order_id TEXT, description TEXT, xml BLOB)");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the connection is
    // closed here.
    sqlite3_close(db_);
    throw;
  }
}

TSampleStore::~TSampleStore() { sqlite3_close(db_); }

void TSampleStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string why = error ? error : "unknown error";
    sqlite3_free(error);
    throw Exception("Store update failed: " + why);
  }
}

std::optional<std::string> TSampleStore::LoadOrder(const std::string& company,
                                                   const std::string& orderID) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_, "SELECT xml FROM orders WHERE company = ? AND order_id = ?");
  q.Bind(1, company).Bind(2, orderID);
  if (!q.Step()) return std::nullopt;
  return q.Text(0);
}

// Inserts or updates the order and returns its record id. On a repeat save only the xml changes:
// the row keeps its record id and the user id of the first save.
int64_t TSampleStore::SaveOrder(const std::string& company, const std::string& orderID,
                                const std::string& userID, const std::string& xml) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_,
               "INSERT INTO orders (company, order_id, user_id, xml) VALUES (?, ?, ?, ?) "
               "ON CONFLICT(company, order_id) DO UPDATE SET xml = excluded.xml");
  q.Bind(1, company).Bind(2, orderID).Bind(3, userID).Bind(4, xml);
  q.Step();
  // Looked up by key because an update does not set SQLite's last insert rowid.
  TStatement id(db_, "SELECT record_id FROM orders WHERE company = ? AND order_id = ?");
  id.Bind(1, company).Bind(2, orderID);
  return id.Step() ? id.Int(0) : 0;
}

std::optional<int64_t> TSampleStore::OrderRecordID(const std::string& company,
                                                   const std::string& orderID) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_, "SELECT record_id FROM orders WHERE company = ? AND order_id = ?");
  q.Bind(1, company).Bind(2, orderID);
  if (!q.Step()) return std::nullopt;
  return q.Int(0);
}

bool TSampleStore::DeleteOrder(const std::string& company, const std::string& orderID) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_, "DELETE FROM orders WHERE company = ? AND order_id = ?");
  q.Bind(1, company).Bind(2, orderID);
  q.Step();
  // The count belongs to the connection, so it is read while the lock still keeps other calls from
  // changing it.
  return sqlite3_changes(db_) > 0;
}

std::vector<std::string> TSampleStore::OrderNumbers(const std::string& company) {
  std::lock_guard lock(mutex_->m);
  // Numbers sort byte by byte, not by value: "1001" comes before "999".
  TStatement q(db_, "SELECT order_id FROM orders WHERE company = ? ORDER BY order_id");
  q.Bind(1, company);
  std::vector<std::string> out;
  while (q.Step()) out.push_back(q.Text(0));
  return out;
}

std::optional<std::string> TSampleStore::LoadText(const std::string& kind, const std::string& key) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_, "SELECT text FROM texts WHERE kind = ? AND key = ?");
  q.Bind(1, kind).Bind(2, key);
  if (!q.Step()) return std::nullopt;
  return q.Text(0);
}

void TSampleStore::SaveText(const std::string& kind, const std::string& key,
                            const std::string& text) {
  std::lock_guard lock(mutex_->m);
  // Saving an empty text removes the entry, so a later LoadText gives nullopt instead of an empty
  // string.
  if (text.empty()) {
    TStatement q(db_, "DELETE FROM texts WHERE kind = ? AND key = ?");
    q.Bind(1, kind).Bind(2, key);
    q.Step();
    return;
  }
  TStatement q(db_, "INSERT OR REPLACE INTO texts (kind, key, text) VALUES (?, ?, ?)");
  q.Bind(1, kind).Bind(2, key).Bind(3, text);
  q.Step();
}

void TSampleStore::AddEvent(const TStoredEvent& e) {
  std::lock_guard lock(mutex_->m);
  TStatement q(db_,
               "INSERT INTO events (action, user_id, county, order_id, description, xml) "
               "VALUES (?, ?, ?, ?, ?, ?)");
  q.Bind(1, e.Action).Bind(2, e.UserID).Bind(3, e.County).Bind(4, e.OrderID);
  q.Bind(5, e.Description).Bind(6, e.Xml);
  q.Step();
}

std::vector<TStoredEvent> TSampleStore::Events(const std::string& orderID) {
  std::lock_guard lock(mutex_->m);
  // Ordered by id, since the logged time has only whole seconds and could tie. The columns fill
  // TStoredEvent by position, so this list and the initializer below must change together.
  TStatement q(db_,
               "SELECT action, user_id, county, order_id, description, xml FROM events "
               "WHERE order_id = ? ORDER BY id");
  q.Bind(1, orderID);
  std::vector<TStoredEvent> out;
  while (q.Step())
    out.push_back({q.Text(0), q.Text(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5)});
  return out;
}

}  // namespace corvinel::tools
