#pragma once
// The data set of a report: rows of named text fields, loaded from an XML rowset file (the
// persistence format of recordsets: a schema naming the columns, one z:row element a row, read
// byte for byte as the system's 8-bit text), with a sort text such as "SORTING ASC, DATESORT DESC".
#include <string>
#include <vector>

namespace corvinel::report {

class TDataSet {
 public:
  std::string Name = "ADODataSet1";

  // Throws Exception with the parser's message when the file is no rowset.
  void LoadFromFile(const std::string& Path);
  void LoadFromText(const std::string& Text);
  // Empty: the file's order. Fields compared as bytes; a stable sort.
  void SetSort(const std::string& Sort);
  const std::string& Sort() const { return sort_; }

  const std::vector<std::string>& Fields() const { return fields_; }
  bool HasField(const std::string& Field) const;
  int RecordCount() const { return static_cast<int>(rows_.size()); }

  void First() { current_ = 0; }
  void Next() { ++current_; }
  bool Eof() const { return current_ >= RecordCount(); }
  int RecNo() const { return current_; }
  // The field's value in the current row ("" for a row without it). Throws Exception
  // "<Name>: Field '<Field>' not found" for a field the schema lacks.
  std::string FieldByName(const std::string& Field) const;

 private:
  std::vector<std::string> fields_;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::vector<std::string>> loaded_;  // file order
  std::string sort_;
  int current_ = 0;
  int FieldIndex(const std::string& Field) const;
  void ApplySort();
};

}  // namespace corvinel::report
