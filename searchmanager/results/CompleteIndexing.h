#pragma once
// "Complete Indexing": the whole indexing of one recorded document as read-only text, from an
// index record the caller holds or from the county's plant database.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace corvinel {

class TIndex;

// An open connection to the county's plant database (Transact-SQL). A row maps column names to
// their text; a null column is missing from its row. Dates come as the server writes them
// ("yyyy-mm-dd hh:nn:ss"), money as a decimal number. Errors are thrown unchanged.
class IPlantConnection {
 public:
  using TRow = std::map<std::string, std::string>;
  virtual ~IPlantConnection() = default;
  // A statement without result; TimeoutSeconds 0 takes the connection's own.
  virtual void Execute(const std::string& Sql, int TimeoutSeconds) = 0;
  virtual std::vector<TRow> Open(const std::string& Sql) = 0;
};

class TfrmCompleteIndex : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmCompleteIndex(QWidget* parent = nullptr);

  // The text of the record, shown modally.
  void ShowIndex(const TIndex& Index);
  // Reads the record through a temporary table of the plant database, drops the table and shows
  // the text modally. RecordId must be an integer (Exception otherwise, before any SQL).
  void ShowRecord(const std::string& RecordId, IPlantConnection& Connection);
  // Runs the plant's search procedure for one record into the named temporary table.
  static void FillRecordTable(const std::string& TableName, const std::string& RecordId,
                              IPlantConnection& Connection);

  // The complete-indexing text of a record and of the plant's rows of one record.
  static std::string IndexText(const TIndex& Index);
  static std::string RecordText(const std::vector<IPlantConnection::TRow>& Rows);
  // "##tt" and 8 upper-case hexadecimal digits of a random number; no two calls of a process
  // share the generator's state, so quick calls give different names.
  static std::string TemporaryTableName();

  QPlainTextEdit& memIndex() const { return *memIndex_; }
  QPushButton& btnClose() const { return *btnClose_; }

 private:
  QPlainTextEdit* memIndex_;
  QPushButton* btnClose_;
};

}  // namespace corvinel
