#include "core/DataObject.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeindex>
#include <unordered_map>

#include "core/Conversions.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/QuickSort.h"
#include "platform/text/Text.h"
#include "platform/xml/Stream.h"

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
  if (value.find_first_of("\r\n'") == std::string_view::npos) element.SetAttribute(name, value);
  else element.SetAttributeEscaped(name, CleanXMLValue(value));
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

// Finds the fields of a table by attribute name: an open-addressed hash table, built once per
// table, whose seed is chosen so that each name of the table has a slot of its own (one probe).
class TFieldIndex {
 public:
  explicit TFieldIndex(TFieldTable table) : next_(table.size(), -1) {
    for (const TDataFieldDef& def : table) names_.emplace_back(def.Name);
    std::vector<int> distinct;  // the first field of each name
    for (size_t i = 0; i < table.size(); ++i) {
      const std::string_view name = names_[i];
      int first = -1;
      for (int d : distinct)
        if (name == names_[d]) first = d;
      if (first < 0) {
        distinct.push_back(static_cast<int>(i));
        continue;
      }
      int last = first;
      while (next_[last] >= 0) last = next_[last];
      next_[last] = static_cast<int>(i);
    }
    duplicates_ = distinct.size() < table.size();
    for (std::string_view name : names_) {
      try {
        attributeNames_.emplace_back(std::in_place, name);
      } catch (const Exception&) {
        attributeNames_.emplace_back();  // written through the checks, which refuse it
      }
    }
    size_t size = std::bit_ceil(std::max<size_t>(8, 2 * distinct.size()));
    for (int attempt = 0; attempt < 4 && !Build(distinct, size, true); ++attempt) size *= 2;
    if (slots_.empty()) Build(distinct, size, false);
  }

  // The first field named `name`, or -1; Next gives the further fields of that name.
  int Find(std::string_view name) const {
    if (slots_.empty()) return -1;
    for (size_t slot = Hash(name, seed_) & mask_;; slot = (slot + 1) & mask_) {
      const int field = slots_[slot];
      if (field < 0) return -1;
      if (SameName(name, names_[field])) return field;
      if (perfect_) return -1;
    }
  }
  int Next(int field) const { return next_[field]; }

  // Names are short: a loop beats a call to memcmp.
  static bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  bool HasDuplicates() const { return duplicates_; }
  // The name of field i checked for writing; null when it is no XML name.
  const xml::TAttributeName* AttributeName(int i) const {
    const auto& name = attributeNames_[static_cast<size_t>(i)];
    return name ? &*name : nullptr;
  }
  std::string_view Name(int i) const { return names_[static_cast<size_t>(i)]; }

  // The index of a table, made on first use.
  static const TFieldIndex& For(TFieldTable table) {
    static std::mutex lock;
    static std::map<std::pair<const TDataFieldDef*, size_t>, std::unique_ptr<TFieldIndex>> indexes;
    std::lock_guard<std::mutex> guard(lock);
    auto& index = indexes[{table.data(), table.size()}];
    if (!index) index = std::make_unique<TFieldIndex>(table);
    return *index;
  }

 private:
  // The length and four letters (first, second, middle, last): a few steps whatever the
  // length, and the seed search makes the names of a table apart.
  static uint32_t Hash(std::string_view name, uint32_t seed) {
    uint32_t h = (seed * 0x9E3779B9u) ^ static_cast<uint32_t>(name.size());
    if (!name.empty()) {
      const size_t n = name.size();
      for (size_t at : {size_t{0}, n / 2, n - 1, n > 1 ? size_t{1} : size_t{0}})
        h = (h ^ static_cast<unsigned char>(name[at])) * 16777619u;
    }
    return h ^ (h >> 15);
  }

  // Fills slots of the given size: without collisions when `perfect` (false when no seed of a
  // few dozen gives that), else with linear probing.
  bool Build(const std::vector<int>& distinct, size_t size, bool perfect) {
    for (uint32_t seed = 0; seed < (perfect ? 64u : 1u); ++seed) {
      std::vector<int> slots(size, -1);
      bool clash = false;
      for (int field : distinct) {
        size_t slot = Hash(names_[field], seed) & (size - 1);
        if (slots[slot] >= 0) {
          clash = true;
          if (perfect) break;
          while (slots[slot] >= 0) slot = (slot + 1) & (size - 1);
        }
        slots[slot] = field;
      }
      if (perfect && clash) continue;
      slots_ = std::move(slots);
      seed_ = seed;
      mask_ = size - 1;
      perfect_ = perfect;
      return true;
    }
    return false;
  }

  std::vector<std::string_view> names_;
  std::vector<std::optional<xml::TAttributeName>> attributeNames_;
  std::vector<int> next_;
  std::vector<int> slots_;
  uint32_t seed_ = 0;
  size_t mask_ = 0;
  bool perfect_ = false;
  bool duplicates_ = false;
};

// Reads a record's fields from its element's attributes, one at a time in document order. A
// field takes the first attribute of its name; a field without one becomes empty; a field
// whose attribute is the marker keeps its text.
class TFieldReader {
 public:
  TFieldReader(TFieldTexts& fields, const TFieldIndex& index) : fields_(fields), index_(index) {
    if (fields.size() > std::size(seenFew_))
      seen_ = (seenMany_ = std::make_unique<bool[]>(fields.size())).get();
  }
  void Read(std::string_view name, std::string_view value) {
    for (int i = index_.Find(name); i >= 0; i = index_.Next(i)) {
      if (seen_[i]) continue;
      seen_[i] = true;
      if (value == kLineBreakMark) continue;  // a field that keeps its text
      if (value.find(kLineBreakMark) == std::string_view::npos) fields_[i].assign(value);
      else fields_[i] = text::StringReplace(value, kLineBreakMark, "\r\n");
    }
  }
  void Finish() {
    for (size_t i = 0; i < fields_.size(); ++i)
      if (!seen_[i]) fields_[i].clear();
  }

 private:
  TFieldTexts& fields_;
  const TFieldIndex& index_;
  bool seenFew_[64] = {};
  std::unique_ptr<bool[]> seenMany_;
  bool* seen_ = seenFew_;
};

// The tree's attributes for the hooks.
class TNodeAttributes final : public TXMLAttributeSource, public TXMLAttributeSink {
 public:
  explicit TNodeAttributes(xml::TNode element) : element_(element) {}
  std::string Value(std::string_view name) const override { return element_.GetAttribute(name); }
  void Set(std::string_view name, std::string_view value) override {
    element_.SetAttribute(name, value);
  }
  void SetClean(std::string_view name, std::string_view value) override {
    SetCleanAttribute(element_, name, value);
  }

 private:
  xml::TNode element_;
};

}  // namespace

// ---- streamed text ----

// Reads and writes record documents without a tree in between (xml::ParseStreamed,
// xml::TStreamWriter), to the very effect ReadXML and WriteXML have through one. The records that
// exist before a read (the one read and its sub-records) change only once the whole text has
// parsed: what their elements bring is kept aside (attributes, new list items) and applied in
// ReadXML's order at the end. Records the read makes (list items) are read as they come.
class TRecordStream final : public xml::TStreamHandler {
 public:
  // False when some record or list the text would reach keeps to the tree.
  static bool Readable(const TDataObject& record) { return SpineReadable(record, 0); }
  static bool Readable(const TDataObjectList& list) { return ListReadable(list); }

  // True when the text held the record's element. budget: see TDataObject::FromXMLString.
  static bool Read(TDataObject& record, std::string_view text, size_t budget = 0) {
    TRecordStream stream;
    stream.budget_ = budget;
    auto pending = MakePending(record);
    stream.top_ = {TConsumer::kTop, &record, pending.get()};
    xml::ParseStreamed(text, stream);
    stream.Commit(*pending);
    return pending->found;
  }

  static void Read(TDataObjectList& list, std::string_view text) {
    TRecordStream stream;
    std::vector<std::unique_ptr<TDataObject>> items;
    stream.top_ = {TConsumer::kTop, nullptr, nullptr, &list, &items};
    xml::ParseStreamed(text, stream);
    Install(list, items);
  }

  // False (and text untouched) when some record or list keeps to the tree, or the document
  // nests deeper than the serialiser lays out.
  static bool Write(const TDataObject& record, std::string& text) {
    xml::TStreamWriter writer;
    writer.Reserve(TextSize(record, 1));
    writer.StartElement("Body");
    if (!WriteRecord(record, writer)) return false;
    text = writer.Finish();
    return true;
  }

  static bool Write(const TDataObjectList& list, std::string& text) {
    xml::TStreamWriter writer;
    writer.Reserve(ListTextSize(list, 1));
    writer.StartElement("Body");
    if (!WriteList(list, writer)) return false;
    text = writer.Finish();
    return true;
  }

  void StartElement(std::string_view name, std::span<const xml::TAttribute> attributes) override;
  void EndElement() override;
  // Nothing read is applied before the whole text has parsed: what was seen can go.
  bool Restartable() const override { return true; }
  void Restart() override;

 private:
  // Deeper than this a record document is not streamed (the tree's reader stops far above it).
  static constexpr int kMaxRecordDepth = 64;
  // The deepest level whose elements the serialiser lays out as the stream writer does.
  static constexpr int kMaxWrittenLevel = 30;

  // A record that existed before the read.
  struct TPending {
    TDataObject* record = nullptr;
    bool found = false;  // its element was met
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<std::unique_ptr<TPending>> records;                // by child, sub-records
    std::vector<std::vector<std::unique_ptr<TDataObject>>> lists;  // by child, new list items
  };

  // What reads the children of an open element. Several may read one element (a record and a
  // sub-record read from its own element, two children of one name).
  struct TConsumer {
    enum TKind : uint8_t { kTop, kRecord, kList };
    TKind kind = kTop;
    TDataObject* record = nullptr;    // kRecord; kTop of a record
    TPending* pending = nullptr;      // kRecord applied at the end; kTop of a record
    TDataObjectList* list = nullptr;  // kList; kTop of a list
    std::vector<std::unique_ptr<TDataObject>>* kept = nullptr;  // items kept aside, or null
    uint64_t taken = 0;  // sub-records whose element was met (the first one counts)
  };

  // The tree's view of an element's attributes, for the hooks.
  class TAttributes final : public TXMLAttributeSource {
   public:
    explicit TAttributes(std::span<const xml::TAttribute> attributes) : attributes_(attributes) {}
    std::string Value(std::string_view name) const override {
      for (const auto& [n, v] : attributes_)
        if (n == name) return std::string(v);
      return {};
    }

   private:
    std::span<const xml::TAttribute> attributes_;
  };

  // A hook's attribute replaces one of the same name written before it, a field's or its own.
  class TWriterSink final : public TXMLAttributeSink {
   public:
    TWriterSink(xml::TStreamWriter& writer, const TFieldIndex& fields)
        : writer_(writer), fields_(fields) {}
    void Set(std::string_view name, std::string_view value) override { Write(name, value, false); }
    void SetClean(std::string_view name, std::string_view value) override {
      Write(name, value, true);
    }

   private:
    void Write(std::string_view name, std::string_view value, bool clean) {
      // Only a field of that name or an earlier hook attribute can be there already.
      if (wrote_ || fields_.Find(name) >= 0) writer_.SetAttribute(name, value, clean);
      else writer_.Attribute(name, value, clean);
      wrote_ = true;
    }
    xml::TStreamWriter& writer_;
    const TFieldIndex& fields_;
    bool wrote_ = false;
  };

  static bool SpineReadable(const TDataObject& record, int depth);
  static bool FreshReadable(TDataObject& record, int depth, std::vector<std::type_index>& visiting);
  static bool ChildListsReadable(const TDataObject& record, std::vector<std::type_index>& visiting);
  static bool ListReadable(const TDataObjectList& list);
  static bool ListReadable(const TDataObjectList& list, std::vector<std::type_index>& visiting);
  static std::unique_ptr<TPending> MakePending(TDataObject& record);
  static void Install(TDataObjectList& list, std::vector<std::unique_ptr<TDataObject>>& items);
  static bool WriteRecord(const TDataObject& record, xml::TStreamWriter& writer);
  static bool WriteList(const TDataObjectList& list, xml::TStreamWriter& writer);
  // About the length of the text written of a record or list at level (its escapes aside).
  static size_t TextSize(const TDataObject& record, size_t level);
  static size_t ListTextSize(const TDataObjectList& list, size_t level);

  static const TFieldIndex& IndexOf(TFieldTable table);
  void ApplyAttributes(TDataObject& record, std::span<const xml::TAttribute> attributes);
  void Offer(size_t consumer, std::string_view name, std::span<const xml::TAttribute> attributes);
  void StartRecord(TDataObject& record, TPending* pending,
                   std::span<const xml::TAttribute> attributes);
  void Commit(TPending& pending);
  static void Forget(TPending& pending);

  // What a record read costs, about: its object, its field texts, its sub-lists, and the
  // values too long to sit in their field's own room.
  void Charge(const TDataObject& record, std::span<const xml::TAttribute> attributes);

  size_t budget_ = 0;  // 0 = no count
  size_t used_ = 0;
  TConsumer top_;
  std::vector<TConsumer> consumers_;  // of every open element, outermost first
  std::vector<size_t> frames_;        // where each open element's consumers start
  int ignored_ = 0;                   // open elements nobody reads, innermost
};

bool TRecordStream::SpineReadable(const TDataObject& record, int depth) {
  if (depth > kMaxRecordDepth || !record.StreamsXML()) return false;
  const TChildTable children = record.Children();
  if (children.size() > 64) return false;
  for (const TChildDef& child : children) {
    if (child.List) {
      if (!ListReadable(*child.List(record))) return false;
    } else {
      const TDataObject* sub = child.Record(record);
      // A missing one would be made by the read: the tree's reader makes it only after parsing.
      if (sub == nullptr || !SpineReadable(*sub, depth + 1)) return false;
    }
  }
  return true;
}

bool TRecordStream::ChildListsReadable(const TDataObject& record,
                                       std::vector<std::type_index>& visiting) {
  for (const TChildDef& child : record.Children())
    if (child.List && !ListReadable(*child.List(record), visiting)) return false;
  return true;
}

bool TRecordStream::FreshReadable(TDataObject& record, int depth,
                                  std::vector<std::type_index>& visiting) {
  if (depth > kMaxRecordDepth || !record.StreamsXML()) return false;
  const TChildTable children = record.Children();
  if (children.size() > 64) return false;
  for (const TChildDef& child : children)
    if (!child.List && !FreshReadable(child.EnsureRecord(record), depth + 1, visiting))
      return false;
  return ChildListsReadable(record, visiting);
}

bool TRecordStream::ListReadable(const TDataObjectList& list) {
  std::vector<std::type_index> visiting;
  return ListReadable(list, visiting);
}

bool TRecordStream::ListReadable(const TDataObjectList& list,
                                 std::vector<std::type_index>& visiting) {
  if (!list.StreamsXML()) return false;
  // A read makes the items of a list class alike: a probe item tells, once per class.
  static std::mutex lock;
  static std::unordered_map<std::type_index, bool> known;
  const std::type_index type(typeid(list));
  {
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = known.find(type); it != known.end()) return it->second;
  }
  // A class met again below itself is answered by its outer asking.
  if (std::find(visiting.begin(), visiting.end(), type) != visiting.end()) return true;
  visiting.push_back(type);
  std::unique_ptr<TDataObject> probe(list.CreateItem(nullptr));
  const bool readable = FreshReadable(*probe, 0, visiting);
  visiting.pop_back();
  if (visiting.empty()) {
    std::lock_guard<std::mutex> guard(lock);
    known.emplace(type, readable);
  }
  return readable;
}

std::unique_ptr<TRecordStream::TPending> TRecordStream::MakePending(TDataObject& record) {
  auto pending = std::make_unique<TPending>();
  pending->record = &record;
  const TChildTable children = record.Children();
  pending->records.resize(children.size());
  pending->lists.resize(children.size());
  for (size_t i = 0; i < children.size(); ++i)
    if (!children[i].List) pending->records[i] = MakePending(*children[i].Record(record));
  return pending;
}

void TRecordStream::Install(TDataObjectList& list,
                            std::vector<std::unique_ptr<TDataObject>>& items) {
  list.Clear();
  list.items_.reserve(items.size());
  for (auto& item : items) {
    list.items_.push_back(item.get());
    static_cast<void>(item.release());  // the list holds it now
  }
}

const TFieldIndex& TRecordStream::IndexOf(TFieldTable table) {
  // Asked for once per record, records of a few classes in turn: a small direct-mapped cache
  // by the table's address spares For's lock, in plain variables that need no set-up on use.
  struct TSlot {
    const TDataFieldDef* data;
    size_t size;
    const TFieldIndex* index;
  };
  thread_local TSlot cache[32] = {};
  TSlot& slot = cache[(reinterpret_cast<uintptr_t>(table.data()) * 0x9E3779B97F4A7C15ull) >> 59];
  if (slot.index != nullptr && slot.data == table.data() && slot.size == table.size())
    return *slot.index;
  const TFieldIndex& index = TFieldIndex::For(table);
  slot = {table.data(), table.size(), &index};
  return index;
}

void TRecordStream::ApplyAttributes(TDataObject& record,
                                    std::span<const xml::TAttribute> attributes) {
  TFieldReader fields(record.fields_, IndexOf(record.table_));
  for (const auto& [name, value] : attributes) fields.Read(name, value);
  fields.Finish();
  record.ReadAttributes(TAttributes(attributes));
}

void TRecordStream::Charge(const TDataObject& record, std::span<const xml::TAttribute> attributes) {
  // The room a short text takes inside its std::string.
  constexpr size_t kShortText = 15;
  size_t cost = sizeof(TDataObject) + 16 + record.table_.size() * sizeof(std::string) +
                record.Children().size() * sizeof(TDataObjectList);
  for (const auto& attribute : attributes)
    if (attribute.second.size() > kShortText) cost += attribute.second.size() + 1;
  used_ += cost;
  if (used_ > budget_) throw ERecordBudget(budget_);
}

void TRecordStream::StartRecord(TDataObject& record, TPending* pending,
                                std::span<const xml::TAttribute> attributes) {
  if (budget_ > 0) Charge(record, attributes);
  TConsumer consumer;
  consumer.kind = TConsumer::kRecord;
  consumer.record = &record;
  consumer.pending = pending;
  consumers_.push_back(consumer);
  if (pending != nullptr) {
    pending->found = true;
    pending->attributes.assign(attributes.begin(), attributes.end());
  } else {
    ApplyAttributes(record, attributes);
  }
  // As ReadXML: lists start empty, sub-records exist, and those read from this very element
  // read it now.
  const TChildTable children = record.Children();
  for (size_t i = 0; i < children.size(); ++i) {
    const TChildDef& child = children[i];
    if (child.List) {
      if (pending == nullptr) child.List(record)->Clear();
      continue;
    }
    TPending* subPending = pending != nullptr ? pending->records[i].get() : nullptr;
    TDataObject& sub = subPending != nullptr ? *subPending->record : child.EnsureRecord(record);
    if (child.Flags & TChildDef::cfReadsOwnElement) StartRecord(sub, subPending, attributes);
  }
}

void TRecordStream::Offer(size_t at, std::string_view name,
                          std::span<const xml::TAttribute> attributes) {
  const TConsumer consumer = consumers_[at];  // a copy: new consumers may move the vector
  if (consumer.kind == TConsumer::kTop) {
    if (consumer.list != nullptr) {
      if (name == consumer.list->ElementName())
        consumers_.push_back({TConsumer::kList, nullptr, nullptr, consumer.list, consumer.kept});
    } else if (consumer.taken == 0 && name == consumer.record->ElementName()) {
      consumers_[at].taken = 1;
      StartRecord(*consumer.record, consumer.pending, attributes);
    }
    return;
  }
  if (consumer.kind == TConsumer::kList) {
    TDataObjectList& list = *consumer.list;
    if (name != list.ItemElementName()) return;
    std::unique_ptr<TDataObject> item(list.CreateItem(&list));
    TDataObject& record = *item;
    if (consumer.kept != nullptr) {
      consumer.kept->push_back(std::move(item));
    } else {
      list.Append(item.get());
      static_cast<void>(item.release());  // the list holds it now
    }
    StartRecord(record, nullptr, attributes);
    return;
  }
  const TChildTable children = consumer.record->Children();
  for (size_t i = 0; i < children.size(); ++i) {
    const TChildDef& child = children[i];
    if (child.List) {
      TDataObjectList* list = child.List(*consumer.record);
      if (name == list->ElementName())
        consumers_.push_back({TConsumer::kList, nullptr, nullptr, list,
                              consumer.pending != nullptr ? &consumer.pending->lists[i] : nullptr});
      continue;
    }
    const uint64_t bit = uint64_t{1} << i;
    if ((child.Flags & TChildDef::cfReadsOwnElement) || (consumers_[at].taken & bit)) continue;
    TPending* subPending =
        consumer.pending != nullptr ? consumer.pending->records[i].get() : nullptr;
    TDataObject& sub =
        subPending != nullptr ? *subPending->record : *child.Record(*consumer.record);
    if (name != sub.ElementName()) continue;
    consumers_[at].taken |= bit;
    StartRecord(sub, subPending, attributes);
  }
}

void TRecordStream::StartElement(std::string_view name,
                                 std::span<const xml::TAttribute> attributes) {
  if (ignored_ > 0) {
    ++ignored_;
    return;
  }
  const size_t end = consumers_.size();
  if (frames_.empty()) {  // the root: what is read lies below it
    consumers_.push_back(top_);
  } else {
    for (size_t at = frames_.back(); at < end; ++at) Offer(at, name, attributes);
    if (consumers_.size() == end) {
      ++ignored_;
      return;
    }
  }
  frames_.push_back(end);
}

void TRecordStream::EndElement() {
  if (ignored_ > 0) {
    --ignored_;
    return;
  }
  const size_t begin = frames_.back();
  frames_.pop_back();
  // Innermost first: a sub-record read from its composite's element completes before it.
  for (size_t at = consumers_.size(); at-- > begin;) {
    const TConsumer& consumer = consumers_[at];
    if (consumer.kind == TConsumer::kRecord && consumer.pending == nullptr)
      consumer.record->ReadCompleted();
  }
  consumers_.resize(begin);
}

void TRecordStream::Restart() {
  consumers_.clear();
  frames_.clear();
  ignored_ = 0;
  top_.taken = 0;
  if (top_.pending != nullptr) Forget(*top_.pending);
  if (top_.kept != nullptr) top_.kept->clear();
}

void TRecordStream::Forget(TPending& pending) {
  pending.found = false;
  pending.attributes.clear();
  for (auto& items : pending.lists) items.clear();
  for (auto& record : pending.records)
    if (record) Forget(*record);
}

void TRecordStream::Commit(TPending& pending) {
  if (!pending.found) return;
  TDataObject& record = *pending.record;
  std::vector<xml::TAttribute> attributes(pending.attributes.begin(), pending.attributes.end());
  ApplyAttributes(record, attributes);
  const TChildTable children = record.Children();
  for (size_t i = 0; i < children.size(); ++i) {
    if (children[i].List) Install(*children[i].List(record), pending.lists[i]);
    else Commit(*pending.records[i]);
  }
  record.ReadCompleted();
}

bool TRecordStream::WriteRecord(const TDataObject& record, xml::TStreamWriter& writer) {
  if (!record.StreamsXML() || writer.Depth() > kMaxWrittenLevel) return false;
  writer.StartElement(record.ElementName());
  // As WriteXML: non-empty fields (a field holding just the marker writes nothing), CR LF as
  // the marker; a name the table has twice keeps its first place with the later value.
  const TFieldIndex& index = IndexOf(record.table_);
  const bool twice = index.HasDuplicates();
  thread_local std::string marked;
  for (int i = 0; i <= record.FieldHigh(); ++i) {
    const std::string& value = record.fields_[i];
    if (value.empty() || value == kLineBreakMark) continue;
    const xml::TAttributeName* name = index.AttributeName(i);
    if (!twice && name != nullptr) {
      writer.Attribute(*name, value, true, kLineBreakMark);
      continue;
    }
    std::string_view text = value;
    if (value.find("\r\n") != std::string::npos) {
      marked = text::StringReplace(value, "\r\n", kLineBreakMark);
      text = marked;
    }
    if (twice) writer.SetAttribute(index.Name(i), text, true);
    else writer.Attribute(index.Name(i), text, true);
  }
  TWriterSink sink(writer, index);
  record.WriteAttributes(sink);
  for (const TChildDef& child : record.Children()) {
    if (child.List) {
      if (!WriteList(*child.List(record), writer)) return false;
    } else if (const TDataObject* sub = child.Record(record)) {
      if (!WriteRecord(*sub, writer)) return false;
    }
  }
  writer.EndElement();
  return true;
}

size_t TRecordStream::TextSize(const TDataObject& record, size_t level) {
  const TFieldIndex& index = IndexOf(record.table_);
  // Its tags on lines of their own, and room for a hook's attributes.
  const size_t tag = 2 * level + 8 + std::strlen(record.ElementName());
  size_t size = 2 * tag + 32;
  for (int i = 0; i <= record.FieldHigh(); ++i)
    if (!record.fields_[i].empty()) size += index.Name(i).size() + 4 + record.fields_[i].size();
  for (const TChildDef& child : record.Children()) {
    if (child.List) size += ListTextSize(*child.List(record), level + 1);
    else if (const TDataObject* sub = child.Record(record)) size += TextSize(*sub, level + 1);
  }
  return size;
}

size_t TRecordStream::ListTextSize(const TDataObjectList& list, size_t level) {
  size_t size = 2 * (2 * level + 8 + std::strlen(list.ElementName()));
  for (const TDataObject* item : list.items_) size += TextSize(*item, level + 1);
  return size;
}

bool TRecordStream::WriteList(const TDataObjectList& list, xml::TStreamWriter& writer) {
  if (!list.StreamsXML()) return false;
  if (list.items_.empty()) return true;
  if (writer.Depth() > kMaxWrittenLevel) return false;
  writer.StartElement(list.ElementName());
  for (const TDataObject* item : list.items_)
    if (!WriteRecord(*item, writer)) return false;
  writer.EndElement();
  return true;
}

// ---- TDataObject ----

TFieldTexts::TFieldTexts(size_t count)
    : heap_(count > 0 ? std::make_unique<std::string[]>(count) : nullptr),
      data_(heap_.get()),
      size_(count) {}

TDataObject::TDataObject(TObject* owner, TFieldTable table)
    : fields_(table.size()), owner_(owner), table_(table) {}

TDataObject::TDataObject(TObject* owner, TFieldTable table, std::span<std::string> room)
    : fields_(room.size() >= table.size() ? TFieldTexts(room.data(), table.size())
                                          : TFieldTexts(table.size())),
      owner_(owner),
      table_(table) {}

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
    TNodeAttributes attributes(element);
    WriteAttributes(attributes);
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
  TFieldReader fields(fields_, TFieldIndex::For(table_));
  element.ForEachAttribute(
      [&](std::string_view name, std::string_view value) { fields.Read(name, value); });
  fields.Finish();
  ReadAttributes(TNodeAttributes(element));
  for (const TChildDef& child : Children()) {
    if (child.List) child.List(*this)->ReadXML(element);
    else if (child.Flags & TChildDef::cfReadsOwnElement) child.EnsureRecord(*this).ReadXML(element);
    else child.EnsureRecord(*this).ReadFromParent(element);
  }
  ReadCompleted();
}

std::string TDataObject::SortKey(int i) const {
  if (i < 0 || i > FieldHigh()) return {};
  const std::string& value = fields_[i];
  if (value.empty()) return value;
  switch (table_[i].DataType) {
    case dftDate: return DateSortKey(value);
    case dftMoney: return MoneySortKey(value);
    case dftNumberText: return rtl::IntToHex(static_cast<uint64_t>(StrToInt64Loose(value)), 16);
    case dftInteger: return rtl::IntToHex(static_cast<uint32_t>(StrToIntLoose(value)), 8);
    default: return value;
  }
}

std::string TDataObject::DateSortKey(std::string_view text) {
  if (text.empty()) return {};
  return rtl::FormatDateTime("yyyymmdd", TextToDate(text));
}

std::string TDataObject::ToXMLString() const {
  std::string text;
  if (TRecordStream::Write(*this, text)) return text;
  auto doc = xml::TDocument::CreateForOutput("Body");
  WriteXML(doc->Root());
  return DocumentText(*doc);
}

ERecordBudget::ERecordBudget(size_t budget)
    : Exception("The records of the text would take more than " + std::to_string(budget) +
                " bytes."),
      budget_(budget) {}

bool TDataObject::FromXMLString(std::string_view text, size_t budget) {
  if (text.empty()) return false;
  if (TRecordStream::Readable(*this)) return TRecordStream::Read(*this, text, budget);
  return FromXMLString(text);
}

bool TDataObject::FromXMLString(std::string_view text) {
  if (text.empty()) return false;
  if (TRecordStream::Readable(*this)) return TRecordStream::Read(*this, text);
  auto doc = xml::TDocument::ParseForInput(text);
  return static_cast<bool>(ReadFromParent(doc->Root()));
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

void TDataObjectList::Append(TDataObject* record) {
  // The heap's smallest block holds three pointers: a list's first block takes that many, so
  // that the short lists of a record (its parties, its legals) grow without moving.
  if (items_.capacity() == 0) items_.reserve(3);
  items_.push_back(record);
}

int TDataObjectList::Add(TDataObject* record) {
  Append(record);
  return Count() - 1;
}

TDataObject* TDataObjectList::NewItem() {
  std::unique_ptr<TDataObject> item(CreateItem(this));
  Append(item.get());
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
  // A record added twice is freed once: the first reference takes it out of this list's
  // ownership, so the later ones pass it by.
  size_t owned = 0;
  for (TDataObject* item : old) {
    if (item == nullptr || item->Owner() != this) continue;
    item->SetOwner(nullptr);
    old[owned++] = item;
  }
  old.resize(owned);
  for (TDataObject* item : old) delete item;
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
      Append(item.get());
      static_cast<void>(item.release());  // the list holds it now
    }
  }
}

std::string TDataObjectList::ToXMLString() const {
  std::string text;
  if (TRecordStream::Write(*this, text)) return text;
  auto doc = xml::TDocument::CreateForOutput("Body");
  WriteXML(doc->Root());
  return DocumentText(*doc);
}

void TDataObjectList::FromXMLString(std::string_view text) {
  if (text.empty()) {
    Clear();
    return;
  }
  if (TRecordStream::Readable(*this)) return TRecordStream::Read(*this, text);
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
      case '\n': break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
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
