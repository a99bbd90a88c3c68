#pragma once
// A client data set as the lookup uses it: text fields of a fixed width, rows appended and
// posted, a change log of the appended rows, and the XML data packet in and out:
//
//   <?xml version="1.0" encoding="ISO-8859-1"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS>
//     <FIELD attrname="book" fieldtype="string" WIDTH="10"/>...</FIELDS><PARAMS/></METADATA>
//   <ROWDATA><ROW book="41" .../>...</ROWDATA></DATAPACKET>
//
// A row that the change log still holds carries RowState="4" (inserted); a field never set is
// left out of its row. Texts are 8-bit (Windows-1252), written byte for byte.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvinel::lookup {

struct TFieldDef {
  std::string Name;
  int Size = 0;  // characters
};

class TClientDataSet {
 public:
  TClientDataSet() = default;
  explicit TClientDataSet(std::vector<TFieldDef> fieldDefs) : FieldDefs(std::move(fieldDefs)) {}

  std::vector<TFieldDef> FieldDefs;

  bool Active() const { return active_; }
  // Opens the data set empty, with the fields of FieldDefs.
  void CreateDataSet();
  void Close();
  // Drops every row and gives its memory back; the data set stays as open as it was.
  void EmptyDataSet();
  void Open();  // Exception "Missing data provider or data packet" when it has no fields

  // Replaces fields and rows with those of a data packet (the rows are not in the change log)
  // and opens the data set. Throws Exception when the text is no data packet.
  void SetXMLData(std::string_view packet);
  std::string XMLData() const;

  int RecordCount() const { return static_cast<int>(rows_.size()); }
  int FieldIndex(std::string_view name) const;  // -1 when there is no such field
  // The value of a field in a row; empty when never set. Exception for an unknown field.
  std::string Value(int row, std::string_view field) const;
  // Sets a field in a row; with `cut`, a value longer than the field is cut to its size.
  void SetValue(int row, std::string_view field, std::string_view value, bool cut = true);

  // Append, set the fields of the new row, Post: the row joins the data set and the change log.
  void Append();
  void Post();
  void MergeChangeLog();
  int ChangeCount() const;

 private:
  struct TRow {
    std::vector<std::optional<std::string>> Values;
    bool Inserted = false;
  };
  int RequireField(std::string_view name) const;
  void RequireActive() const;

  bool active_ = false;
  std::vector<TRow> rows_;
  std::optional<TRow> pending_;  // the row being appended
};

}  // namespace corvinel::lookup
