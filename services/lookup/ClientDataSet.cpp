/*
 * Keeps a table of optional text values in memory and converts it to and from an XML data packet.
 * A row's values line up with FieldDefs by position, so a field name is first resolved to an index
 * and that index picks the slot. The slots are counted when a row is made, so the fields must stay
 * as they are while rows exist. A new row stays apart from the posted ones until Post moves it in.
 * Value access, Append, Post and XMLData need an open data set.
 */
#include "services/lookup/ClientDataSet.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/xml/Dom.h"

namespace corvinel::lookup {

void TClientDataSet::CreateDataSet() {
  rows_.clear();
  pending_.reset();
  active_ = true;
}

// The posted rows stay, so a later Open shows them again; a row not yet posted is lost.
void TClientDataSet::Close() {
  active_ = false;
  pending_.reset();
}

void TClientDataSet::EmptyDataSet() {
  // Swapping with an empty temporary frees the storage, which clear() would keep as capacity.
  std::vector<TRow>().swap(rows_);
  pending_.reset();
}

void TClientDataSet::Open() {
  if (FieldDefs.empty()) throw Exception("Missing data provider or data packet");
  active_ = true;
}

void TClientDataSet::RequireActive() const {
  if (!active_) throw Exception("Cannot perform this operation on a closed dataset");
}

int TClientDataSet::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < FieldDefs.size(); ++i)
    if (FieldDefs[i].Name == name) return static_cast<int>(i);
  return -1;
}

int TClientDataSet::RequireField(std::string_view name) const {
  const int index = FieldIndex(name);
  if (index < 0) throw Exception("Field '" + std::string(name) + "' not found");
  return index;
}

std::string TClientDataSet::Value(int row, std::string_view field) const {
  RequireActive();
  const int f = RequireField(field);
  if (row < 0 || row >= RecordCount()) throw Exception("Record not found");
  return rows_[static_cast<size_t>(row)].Values[static_cast<size_t>(f)].value_or("");
}

void TClientDataSet::SetValue(int row, std::string_view field, std::string_view value, bool cut) {
  RequireActive();
  const size_t f = static_cast<size_t>(RequireField(field));
  TRow* target = nullptr;
  // The row number RecordCount() stands for the row being appended: with 3 posted rows, 0 to 2 are
  // posted and 3 is the pending one. Without a pending row, 3 throws.
  if (row == RecordCount() && pending_) target = &*pending_;
  else if (row >= 0 && row < RecordCount()) target = &rows_[static_cast<size_t>(row)];
  else throw Exception("Record not found");
  const size_t size = static_cast<size_t>(FieldDefs[f].Size);
  target->Values[f] = std::string(cut && value.size() > size ? value.substr(0, size) : value);
}

void TClientDataSet::Append() {
  RequireActive();
  // A second Append before Post replaces the unposted row and its values.
  pending_ = TRow{std::vector<std::optional<std::string>>(FieldDefs.size()), true};
}

void TClientDataSet::Post() {
  RequireActive();
  if (!pending_) return;
  rows_.push_back(std::move(*pending_));
  // A moved-from optional still holds a value, so without the reset a second Post would add
  // another row.
  pending_.reset();
}

void TClientDataSet::MergeChangeLog() {
  for (TRow& row : rows_) row.Inserted = false;
}

int TClientDataSet::ChangeCount() const {
  int n = 0;
  for (const TRow& row : rows_) n += row.Inserted ? 1 : 0;
  return n;
}

void TClientDataSet::SetXMLData(std::string_view packet) {
  auto doc = xml::TDocument::Parse(packet);
  xml::TNode root = doc->Root();
  xml::TNode fields = root.FirstChildElement("METADATA").FirstChildElement("FIELDS");
  if (root.Name() != "DATAPACKET" || !fields)
    throw Exception("The text is no data packet: a DATAPACKET with its METADATA is missing");
  // Fields and rows are gathered in locals and moved in at the end, so a packet refused halfway
  // leaves the data set as it was.
  std::vector<TFieldDef> defs;
  for (xml::TNode f = fields.FirstChildElement("FIELD"); f; f = f.NextSiblingElement("FIELD")) {
    const std::string name = f.GetAttribute("attrname");
    if (name.empty()) throw Exception("A field of the data packet has no name");
    int width = 0;
    rtl::TryStrToInt(f.GetAttribute("WIDTH"), width);
    defs.push_back({name, width});
  }
  std::vector<TRow> rows;
  for (xml::TNode r = root.FirstChildElement("ROWDATA").FirstChildElement("ROW"); r;
       r = r.NextSiblingElement("ROW")) {
    TRow row{std::vector<std::optional<std::string>>(defs.size()), false};
    // An absent attribute leaves the value unset, while an empty one counts as set; XMLData keeps
    // that difference when it writes the row again.
    for (size_t i = 0; i < defs.size(); ++i)
      if (r.HasAttribute(defs[i].Name)) row.Values[i] = r.GetAttribute(defs[i].Name);
    rows.push_back(std::move(row));
  }
  FieldDefs = std::move(defs);
  rows_ = std::move(rows);
  pending_.reset();
  active_ = true;
}

std::string TClientDataSet::XMLData() const {
  RequireActive();
  auto doc = xml::TDocument::CreateForOutput("DATAPACKET");
  xml::TNode root = doc->Root();
  root.SetAttribute("Version", "2.0");
  xml::TNode meta = root.AppendElement("METADATA");
  xml::TNode fields = meta.AppendElement("FIELDS");
  for (const TFieldDef& def : FieldDefs) {
    xml::TNode f = fields.AppendElement("FIELD");
    f.SetAttribute("attrname", def.Name);
    f.SetAttribute("fieldtype", "string");
    f.SetAttribute("WIDTH", std::to_string(def.Size));
  }
  meta.AppendElement("PARAMS");
  xml::TNode data = root.AppendElement("ROWDATA");
  for (const TRow& row : rows_) {
    xml::TNode r = data.AppendElement("ROW");
    if (row.Inserted) r.SetAttribute("RowState", "4");
    for (size_t i = 0; i < FieldDefs.size(); ++i)
      if (row.Values[i]) r.SetAttribute(FieldDefs[i].Name, *row.Values[i]);
  }
  return doc->Serialize();
}

}  // namespace corvinel::lookup
