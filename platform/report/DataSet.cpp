/*
 * Turns an XML rowset into rows of text and serves them through a cursor. Loading fills the column
 * names and a file-order copy of the rows; sorting then rebuilds the visible rows from that copy
 * and puts the cursor back on the first. The sort text is kept, so it applies again to the next
 * load.
 */
#include "platform/report/DataSet.h"

#include <algorithm>
#include <numeric>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/text/Text.h"
#include "platform/xml/Dom.h"

namespace corvinel::report {

void TDataSet::LoadFromFile(const std::string& Path) {
  std::string bytes;
  if (!rtl::ReadWholeFile(Path, bytes)) throw Exception("Cannot open file \"" + Path + "\".");
  LoadFromText(bytes);
}

void TDataSet::LoadFromText(const std::string& Text) {
  auto doc = xml::TDocument::Parse(Text);
  fields_.clear();
  loaded_.clear();
  const xml::TNode root = doc->Root();
  const xml::TNode schema = root.FirstChildElement("s:Schema");
  // A missing schema yields an empty node here, so the one test below covers both a missing schema
  // and a missing element type.
  const xml::TNode type = schema ? schema.FirstChildElement("s:ElementType") : xml::TNode();
  if (!type) throw Exception(Name + ": the file holds no rowset schema");
  for (xml::TNode a = type.FirstChildElement("s:AttributeType"); a;
       a = a.NextSiblingElement("s:AttributeType"))
    fields_.push_back(a.GetAttribute("name"));
  const xml::TNode data = root.FirstChildElement("rs:data");
  if (data)
    for (xml::TNode r = data.FirstChildElement("z:row"); r; r = r.NextSiblingElement("z:row")) {
      std::vector<std::string> row(fields_.size());
      // Values are stored in schema order: column f of a row belongs to fields_[f].
      for (size_t f = 0; f < fields_.size(); ++f) row[f] = r.GetAttribute(fields_[f]);
      loaded_.push_back(std::move(row));
    }
  ApplySort();
}

void TDataSet::SetSort(const std::string& Sort) {
  sort_ = Sort;
  ApplySort();
}

void TDataSet::ApplySort() {
  // Starting from file order means an earlier sort leaves no trace, and an empty sort text
  // restores the file's order.
  rows_ = loaded_;
  current_ = 0;
  struct TKey {
    int Field;
    bool Descending;
  };
  std::vector<TKey> keys;
  size_t start = 0;
  // Testing the rest for blanks lets a trailing comma pass: "A," gives one key and stops.
  while (start <= sort_.size() && !text::Trim(sort_.substr(start)).empty()) {
    size_t comma = sort_.find(',', start);
    if (comma == std::string::npos) comma = sort_.size();
    std::string part = text::Trim(sort_.substr(start, comma - start));
    bool descending = false;
    const std::string upper = text::UpperCase(part);
    // The space belongs to the suffix, so a field called just DESC is not taken for a direction.
    if (upper.size() > 5 && upper.substr(upper.size() - 5) == " DESC") {
      descending = true;
      part = text::Trim(part.substr(0, part.size() - 5));
    } else if (upper.size() > 4 && upper.substr(upper.size() - 4) == " ASC") {
      part = text::Trim(part.substr(0, part.size() - 4));
    }
    const int field = FieldIndex(part);
    if (field < 0) throw Exception(Name + ": Field '" + part + "' not found");
    keys.push_back({field, descending});
    start = comma + 1;
  }
  if (keys.empty()) return;
  std::stable_sort(rows_.begin(), rows_.end(), [&](const auto& a, const auto& b) {
    for (const TKey& k : keys) {
      const int c =
          text::CompareStr(a[static_cast<size_t>(k.Field)], b[static_cast<size_t>(k.Field)]);
      // The first key that differs decides; rows equal in all keys keep their file order.
      if (c != 0) return k.Descending ? c > 0 : c < 0;
    }
    return false;
  });
}

int TDataSet::FieldIndex(const std::string& Field) const {
  for (size_t i = 0; i < fields_.size(); ++i)
    if (text::SameText(fields_[i], Field)) return static_cast<int>(i);
  return -1;
}

bool TDataSet::HasField(const std::string& Field) const { return FieldIndex(Field) >= 0; }

std::string TDataSet::FieldByName(const std::string& Field) const {
  const int i = FieldIndex(Field);
  if (i < 0) throw Exception(Name + ": Field '" + Field + "' not found");
  // The name is checked first, so an unknown field throws even past the last row.
  if (Eof()) return {};
  return rows_[static_cast<size_t>(current_)][static_cast<size_t>(i)];
}

}  // namespace corvinel::report
