#include "core/DataObject.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/QuickSort.h"
#include "platform/text/Text.h"

namespace corvinel {

namespace {

constexpr std::string_view kLineBreakMark = "!**!";

[[noreturn]] void FieldIndexError(int i) {
  throw Exception("Field index out of range (" + std::to_string(i) + ")");
}

[[noreturn]] void ListIndexError(int i) {
  throw Exception("List index out of bounds (" + std::to_string(i) + ")");
}

// The money sort key: "$" and "," removed, the amount as "%10.2f". A text that is not an
// amount sorts as empty rather than aborting the whole sort.
std::string MoneySortKey(std::string_view text) {
  std::string digits;
  digits.reserve(text.size());
  for (char c : text)
    if (c != '$' && c != ',') digits += c;
  rtl::Currency amount;
  if (!rtl::TryStrToCurr(digits, amount)) return {};
  return rtl::Format("%10.2f", static_cast<double>(amount.ToDouble()));
}

// Sets the attribute to CleanXMLValue(value). Without a line break or an apostrophe its
// escapes are exactly the serialiser's own, so the value goes in as it stands: the common case,
// and no copy.
void SetCleanAttribute(xml::TNode element, std::string_view name, std::string_view value) {
  if (value.find_first_of("\r\n'") == std::string_view::npos)
    element.SetAttribute(name, value);
  else
    element.SetAttributeEscaped(name, CleanXMLValue(value));
}

// True when every node under `node` is an element, none deeper than the serialiser indents
// (30 levels below the root): then its own layout gives exactly the text that IndentXMLNode's
// whitespace gives, without a text node per line.
bool HoldsElementsOnly(xml::TNode node, int depth) {
  for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (child.Type() != xml::TDomNodeType::Element || depth >= 30) return false;
    if (!HoldsElementsOnly(child, depth + 1)) return false;
  }
  return true;
}

// XMLDocToString for a document built here and dropped after.
std::string DocumentText(xml::TDocument& doc) {
  if (!HoldsElementsOnly(doc.Root(), 0)) return XMLDocToString(doc);
  try {
    return doc.SerializeIndented("ISO-8859-1");
  } catch (const Exception&) {
    throw Exception("Error creating XML.");
  }
}

}  // namespace

// ---- TDataObject ----

TDataObject::TDataObject(TObject* owner, TFieldTable table)
    : fields_(table.size()), owner_(owner), table_(table) {}

void TDataObject::Assign(const TDataObject& source) {
  if (&source == this) return;
  const int high = std::min(FieldHigh(), source.FieldHigh());
  for (int i = 0; i <= high; ++i) fields_[i] = source.fields_[i];
  // Children come only from a record of the same composite class (or one sharing its table).
  const TChildTable children = Children();
  if (children.empty() || source.Children().data() != children.data()) return;
  for (const TChildDef& child : children) {
    if (child.Flags & TChildDef::cfNotCopied) continue;
    if (child.List) {
      child.List(*this)->Assign(*child.List(source));
    } else if (const TDataObject* from = child.Record(source)) {
      child.EnsureRecord(*this).Assign(*from);
    }
  }
}

bool TDataObject::Equals(const TDataObject& other) const {
  const int n = MinInt(FieldHigh(), other.FieldHigh());
  for (int i = 0; i <= n; ++i)
    if (fields_[i] != other.fields_[i]) return false;
  return true;
}

TDataFieldDef TDataObject::FieldDef(int i) const {
  if (i < 0 || i > FieldHigh()) return TDataFieldDef{};
  return table_[i];
}

const std::string& TDataObject::GetField(int i) const {
  if (i < 0 || i > FieldHigh()) FieldIndexError(i);
  return fields_[i];
}

void TDataObject::SetField(int i, std::string value) {
  if (i < 0 || i > FieldHigh()) FieldIndexError(i);
  fields_[i] = std::move(value);
}

std::string& TDataObject::Field(int i) {
  if (i < 0 || i > FieldHigh()) FieldIndexError(i);
  return fields_[i];
}

xml::TNode TDataObject::WriteXML(xml::TNode parent) const {
  // Non-empty fields as attributes (a field holding just the marker writes nothing), CR LF
  // as the marker. Built straight on the element: this runs for every record of a result.
  xml::TNode element = parent.NewElement(ElementName());
  std::string marked;
  try {
    for (int i = 0; i <= FieldHigh(); ++i) {
      const std::string& value = fields_[i];
      if (value.empty() || value == kLineBreakMark) continue;
      std::string_view text = value;
      if (value.find("\r\n") != std::string::npos) {
        marked = text::StringReplace(value, "\r\n", kLineBreakMark);
        text = marked;
      }
      SetCleanAttribute(element, table_[i].Name, text);
    }
  } catch (...) {
    element.Remove();  // not attached yet: free it
    throw;
  }
  element = parent.AppendChild(element);
  for (const TChildDef& child : Children()) {
    if (child.List) {
      child.List(*this)->WriteXML(element);
    } else if (const TDataObject* record = child.Record(*this)) {
      record->WriteXML(element);
    }
  }
  return element;
}

void TDataObject::ReadXML(xml::TNode element) {
  if (!element) return;
  // One pass over the attributes. A field takes the first attribute of its name; a field
  // without one becomes empty; a field whose attribute is the marker keeps its text.
  const size_t count = fields_.size();
  bool seenFew[64] = {};
  std::unique_ptr<bool[]> seenMany;
  bool* seen = seenFew;
  if (count > std::size(seenFew)) seen = (seenMany = std::make_unique<bool[]>(count)).get();
  element.ForEachAttribute([&](std::string_view name, std::string_view value) {
    for (size_t i = 0; i < count; ++i) {
      const char* fieldName = table_[i].Name;
      // Cheap first-letter test before the full comparison; every field is checked, as two
      // entries of a table may share a name.
      if (seen[i] || name.empty() || fieldName[0] != name[0] || name != fieldName) continue;
      seen[i] = true;
      if (value == kLineBreakMark) continue;  // a field that keeps its text
      if (value.find(kLineBreakMark) == std::string_view::npos)
        fields_[i].assign(value);
      else
        fields_[i] = text::StringReplace(value, kLineBreakMark, "\r\n");
    }
  });
  for (size_t i = 0; i < count; ++i)
    if (!seen[i]) fields_[i].clear();
  for (const TChildDef& child : Children()) {
    if (child.List)
      child.List(*this)->ReadXML(element);
    else if (child.Flags & TChildDef::cfReadsOwnElement)
      child.EnsureRecord(*this).ReadXML(element);
    else
      child.EnsureRecord(*this).ReadFromParent(element);
  }
}

std::string TDataObject::SortKey(int i) const {
  if (i < 0 || i > FieldHigh()) return {};
  const std::string& value = fields_[i];
  if (value.empty()) return value;
  switch (table_[i].DataType) {
    case dftDate:
      return DateSortKey(value);
    case dftMoney:
      return MoneySortKey(value);
    case dftNumberText:
      return rtl::IntToHex(static_cast<uint64_t>(StrToInt64Loose(value)), 16);
    case dftInteger:
      return rtl::IntToHex(static_cast<uint32_t>(StrToIntLoose(value)), 8);
    default:
      return value;
  }
}

std::string TDataObject::DateSortKey(std::string_view text) {
  if (text.empty()) return {};
  return rtl::FormatDateTime("yyyymmdd", TextToDate(text));
}

std::string TDataObject::ToXMLString() const {
  auto doc = xml::TDocument::CreateForOutput("Body");
  WriteXML(doc->Root());
  return DocumentText(*doc);
}

void TDataObject::FromXMLString(std::string_view text) {
  if (text.empty()) return;
  auto doc = xml::TDocument::ParseForInput(text);
  ReadFromParent(doc->Root());
}

xml::TNode TDataObject::ReadFromParent(xml::TNode parent) {
  xml::TNode element = parent.FirstChildElement(ElementName());
  if (element) ReadXML(element);
  return element;
}

int CompareDataObjects(const TDataObject& a, const TDataObject& b) {
  for (int i = 0; i <= a.FieldHigh(); ++i) {
    int c = text::CompareStr(a.SortKey(i), b.SortKey(i));
    if (c != 0) return c;
  }
  return 0;
}

// ---- TDataObjectList ----

TDataObjectList::~TDataObjectList() { Clear(); }

TDataObject* TDataObjectList::Items(int i) const {
  if (i < 0 || i >= Count()) ListIndexError(i);
  return items_[i];
}

int TDataObjectList::Add(TDataObject* record) {
  items_.push_back(record);
  return Count() - 1;
}

TDataObject* TDataObjectList::NewItem() {
  std::unique_ptr<TDataObject> item(CreateItem(this));
  items_.push_back(item.get());
  return item.release();
}

void TDataObjectList::Insert(int index, TDataObject* record) {
  if (index < 0 || index > Count()) ListIndexError(index);
  items_.insert(items_.begin() + index, record);
}

int TDataObjectList::IndexOf(const TDataObject* record) const {
  auto it = std::find(items_.begin(), items_.end(), record);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

bool TDataObjectList::Contains(const TDataObject& record) const {
  return std::any_of(items_.begin(), items_.end(),
                     [&](const TDataObject* item) { return item->Equals(record); });
}

bool TDataObjectList::AddUnique(TDataObject* record) {
  if (Contains(*record)) return false;
  Add(record);
  return true;
}

void TDataObjectList::AddUniqueFrom(const TDataObjectList& list) {
  if (&list == this) return;
  for (TDataObject* item : list.items_) AddUnique(item);
}

void TDataObjectList::CopyRefs(const TDataObjectList& list) {
  if (&list == this) return;
  // Items owned here that the source also holds stay alive (and stay owned here).
  std::vector<TDataObject*> old = std::move(items_);
  items_ = list.items_;
  for (TDataObject* item : old) Release(item);
}

void TDataObjectList::Assign(const TDataObjectList& list) {
  if (&list == this) return;
  // Copy first: the source may refer to records this list owns.
  std::vector<std::unique_ptr<TDataObject>> copies;
  copies.reserve(list.items_.size());
  for (const TDataObject* item : list.items_) {
    copies.emplace_back(CreateItem(this));
    copies.back()->Assign(*item);
  }
  Clear();
  for (auto& c : copies) items_.push_back(c.release());
}

bool TDataObjectList::Equals(const TDataObjectList& list) const {
  if (Count() != list.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!items_[i]->Equals(*list.items_[i])) return false;
  return true;
}

void TDataObjectList::Sort() {
  rtl::ClassicQuickSort(items_, [](const TDataObject* a, const TDataObject* b) {
    return CompareDataObjects(*a, *b);
  });
}

void TDataObjectList::Delete(int index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  TDataObject* record = items_[index];
  items_.erase(items_.begin() + index);
  Release(record);
}

int TDataObjectList::Remove(TDataObject* record) {
  int index = IndexOf(record);
  if (index >= 0) Delete(index);
  return index;
}

TDataObject* TDataObjectList::Extract(int index) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  TDataObject* record = items_[index];
  items_.erase(items_.begin() + index);
  return record;
}

void TDataObjectList::Clear() {
  std::vector<TDataObject*> old = std::move(items_);
  items_.clear();
  // A record added twice is freed once.
  std::sort(old.begin(), old.end());
  old.erase(std::unique(old.begin(), old.end()), old.end());
  for (TDataObject* item : old) Release(item);
}

void TDataObjectList::Release(TDataObject* record) {
  // Still referenced here (added twice): it stays until its last reference goes.
  if (record != nullptr && record->Owner() == this && IndexOf(record) < 0) delete record;
}

xml::TNode TDataObjectList::WriteXML(xml::TNode parent) const {
  if (items_.empty()) return xml::TNode();
  xml::TNode element = parent.AppendElement(ElementName());
  for (const TDataObject* item : items_) item->WriteXML(element);
  return element;
}

void TDataObjectList::ReadXML(xml::TNode parent) {
  Clear();
  const char* itemName = ItemElementName();
  for (xml::TNode list = parent.FirstChildElement(ElementName()); list;
       list = list.NextSiblingElement(ElementName())) {
    for (xml::TNode element = list.FirstChildElement(itemName); element;
         element = element.NextSiblingElement(itemName)) {
      std::unique_ptr<TDataObject> item(CreateItem(this));
      item->ReadXML(element);
      items_.push_back(item.get());
      item.release();
    }
  }
}

std::string TDataObjectList::ToXMLString() const {
  auto doc = xml::TDocument::CreateForOutput("Body");
  WriteXML(doc->Root());
  return DocumentText(*doc);
}

void TDataObjectList::FromXMLString(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  auto doc = xml::TDocument::ParseForInput(text);
  ReadXML(doc->Root());
}

// ---- helpers ----

std::string JoinPairs(std::string_view start, std::string_view separator,
                      std::initializer_list<TPair> pairs) {
  std::string result(start);
  for (const auto& [prefix, value] : pairs) {
    if (value.empty()) continue;
    if (!result.empty()) {
      result.append(separator).append(prefix).append(value);
    } else {
      std::string joined(prefix);
      joined.append(value);
      result = text::Trim(joined);
    }
  }
  return result;
}

std::string CleanXMLValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\r':
      case '\n':
        break;
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {
template <class Pairs>
xml::TNode AddElement(xml::TNode parent, std::string_view elementName, const Pairs& pairs,
                     bool skipEmpty) {
  xml::TNode element = parent.NewElement(elementName);
  try {
    for (const auto& [name, value] : pairs) {
      if (skipEmpty && value.empty()) continue;
      SetCleanAttribute(element, name, value);
    }
  } catch (...) {
    element.Remove();  // not attached yet: free it
    throw;
  }
  return parent.AppendChild(element);
}
}  // namespace

xml::TNode AddXMLElement(xml::TNode parent, std::string_view elementName,
                        std::initializer_list<TPair> pairs, bool skipEmpty) {
  return AddElement(parent, elementName, pairs, skipEmpty);
}

xml::TNode AddXMLElement(xml::TNode parent, std::string_view elementName,
                        const std::vector<std::pair<std::string, std::string>>& pairs,
                        bool skipEmpty) {
  return AddElement(parent, elementName, pairs, skipEmpty);
}

void IndentXMLNode(xml::TNode node, int depth) {
  if (!node) return;
  const std::string inner = "\n" + std::string(2 * static_cast<size_t>(depth + 1), ' ');
  for (xml::TNode child = node.FirstChild(); child; child = child.NextSibling()) {
    // A text child absorbs the break (libxml2 merges adjacent text), so `child` stays valid.
    node.InsertBefore(node.NewText(inner), child);
    IndentXMLNode(child, depth + 1);
  }
  if (node.HasChildNodes() && node.LastChild().Type() != xml::TDomNodeType::Text)
    node.AppendChild(node.NewText("\n" + std::string(2 * static_cast<size_t>(depth), ' ')));
}

void IndentXMLDocument(xml::TDocument& doc) { IndentXMLNode(doc.Root(), 0); }

std::string XMLDocToString(xml::TDocument& doc) {
  IndentXMLDocument(doc);
  try {
    return doc.Serialize("ISO-8859-1");
  } catch (const Exception&) {
    throw Exception("Error creating XML.");
  }
}

std::unique_ptr<xml::TDocument> ParseXMLString(std::string_view text) {
  return xml::TDocument::Parse(text);
}

}  // namespace corvinel
