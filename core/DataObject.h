#pragma once
// The record framework: a record is a TDataObject whose values are all text fields described by a
// static field table; a list of records is a TDataObjectList. Every record writes itself as one
// XML element (attributes = non-empty fields, children = sub-records and sub-lists).
//
// Ownership: a record's Owner decides who frees it. A list frees an item only when the item's
// Owner is that list; composites free the sub-records they created. This is what lets one
// record stand in several lists at once.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/xml/Dom.h"

namespace corvinel {

enum TDataFieldType : uint8_t {
  dftUntyped = 0,
  dftString = 1,
  dftMemo = 2,
  dftDate = 3,
  dftTime = 4,
  dftMoney = 5,
  dftNumberText = 6,
  dftInteger = 7,
  dftSmallInt = 8,
};

struct TDataFieldDef {
  int32_t Index = -1;
  const char* Name = "";
  const char* DBName = "";
  const char* Caption = "";
  TDataFieldType DataType = dftUntyped;
};

using TFieldTable = std::span<const TDataFieldDef>;

// Common base of everything that can own a record.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// (Prefix, Value) or (Name, Value) pairs.
using TPair = std::pair<std::string_view, std::string_view>;

class TDataObject;
class TDataObjectList;

// One sub-record or sub-list of a composite record class. A composite's table lists them in the
// order it writes them; the framework copies (Assign), writes and reads them from it.
struct TChildDef {
  enum TFlags : uint8_t {
    cfNone = 0,
    cfNotCopied = 1,        // Assign leaves it as it is
    cfReadsOwnElement = 2,  // a sub-record read from the composite's own element, not a child
  };
  // The sub-record of a composite, or null when it has none now (a replaceable one).
  TDataObject* (*Record)(const TDataObject& composite) = nullptr;
  // The sub-record, created when there is none.
  TDataObject& (*EnsureRecord)(TDataObject& composite) = nullptr;
  // The sub-list; null for a sub-record.
  TDataObjectList* (*List)(const TDataObject& composite) = nullptr;
  uint8_t Flags = cfNone;
};

using TChildTable = std::span<const TChildDef>;

// The attributes of a record's element besides its fields, for the classes that read or write
// some (TDataObject::ReadAttributes, WriteAttributes), whether the text goes through a tree or not.
class TXMLAttributeSource {
 public:
  // The first attribute of that name; "" when there is none.
  virtual std::string Value(std::string_view name) const = 0;

 protected:
  ~TXMLAttributeSource() = default;
};

class TXMLAttributeSink {
 public:
  // As xml::TNode::SetAttribute: the text as it stands.
  virtual void Set(std::string_view name, std::string_view value) = 0;
  // As the fields are written: CleanXMLValue's escapes (apostrophes as "&apos;", no CR or LF).
  virtual void SetClean(std::string_view name, std::string_view value) = 0;

 protected:
  ~TXMLAttributeSink() = default;
};

class TRecordStream;

// A read stopped because its records would take more memory than it was given.
class ERecordBudget : public Exception {
 public:
  explicit ERecordBudget(size_t budget);
  size_t Budget() const { return budget_; }

 private:
  size_t budget_;
};

// The texts of a record's fields, one std::string each. A record class that gives room for
// them in its own object (TFieldRoom) spares a heap block per record, which counts where
// records come by the ten thousand; other classes get the block.
class TFieldTexts {
 public:
  explicit TFieldTexts(size_t count);
  TFieldTexts(std::string* room, size_t count) noexcept : data_(room), size_(count) {}
  TFieldTexts(const TFieldTexts&) = delete;
  TFieldTexts& operator=(const TFieldTexts&) = delete;

  std::string& operator[](size_t i) { return data_[i]; }
  const std::string& operator[](size_t i) const { return data_[i]; }
  size_t size() const { return size_; }

 private:
  std::unique_ptr<std::string[]> heap_;
  std::string* data_;
  size_t size_;
};

// Room for N field texts inside a record object: a record class lists it as a base before
// TDataObject, so the texts live exactly as long as the record.
template <size_t N>
class TFieldRoom {
 protected:
  std::string fieldRoom_[N];
};

class TDataObject : public TObject {
 public:
  // `table` is the class's static field table; the record gets one empty text per entry.
  TDataObject(TObject* owner, TFieldTable table);
  // The same, the field texts in room the class gives (TFieldRoom) when it has one per entry.
  TDataObject(TObject* owner, TFieldTable table, std::span<std::string> room);
  ~TDataObject() override = default;

  TObject* Owner() const { return owner_; }
  void SetOwner(TObject* owner) { owner_ = owner; }

  // Copies fields 0..FieldHigh from source, then, from a record of the same child table, its
  // sub-records (their Assign) and deep copies of its sub-lists.
  virtual void Assign(const TDataObject& source);
  // Field-by-field, over the common leading fields (exact byte comparison).
  virtual bool Equals(const TDataObject& other) const;
  virtual const char* ElementName() const = 0;
  // Entry i of the field table; an empty definition (Index -1) out of range.
  TDataFieldDef FieldDef(int i) const;
  int FieldHigh() const { return static_cast<int>(table_.size()) - 1; }
  TFieldTable FieldTable() const { return table_; }
  // The sub-records and sub-lists of a composite class; none by default.
  virtual TChildTable Children() const { return {}; }

  // Appends the record under parent (its fields, then its children in table order) and returns
  // its element.
  virtual xml::TNode WriteXML(xml::TNode parent) const;
  // Reads the record's fields and children from element; a null element changes nothing.
  virtual void ReadXML(xml::TNode element);

  const std::string& GetField(int i) const;
  void SetField(int i, std::string value);
  std::string& Field(int i);
  const std::string& Field(int i) const { return GetField(i); }

  // Field text made sortable by its data type (dates as yyyymmdd, numbers as hex digits...).
  std::string SortKey(int i) const;
  static std::string DateSortKey(std::string_view text);

  std::string ToXMLString() const;
  // False when the text holds no element of the record (an empty text included): then the
  // record is as it was.
  bool FromXMLString(std::string_view text);
  // The same, with the records the text makes held to about `budget` bytes of memory (each
  // record's object, its field texts and its sub-lists, as the read counts them): a text that
  // would take more, whatever its length, stops the read with ERecordBudget, the record as it
  // was. A record class kept to the tree is read without the count.
  bool FromXMLString(std::string_view text, size_t budget);
  // Reads the first direct child of parent named ElementName; null when there is none.
  xml::TNode ReadFromParent(xml::TNode parent);

 protected:
  // ToXMLString and FromXMLString stream the text (no tree in between) when every record of it
  // says so here: a class says so when its ReadXML and WriteXML are the framework's, completed
  // by the three hooks below, which both forms call. A class overriding ReadXML or WriteXML
  // otherwise keeps the default, and its documents go through the tree.
  virtual bool StreamsXML() const { return false; }
  // Reads attributes of the element that are no fields; called once the fields are read.
  virtual void ReadAttributes(const TXMLAttributeSource& /*attributes*/) {}
  // Writes attributes that are no fields, after the fields.
  virtual void WriteAttributes(TXMLAttributeSink& /*attributes*/) const {}
  // Called once the element and everything below it is read.
  virtual void ReadCompleted() {}

  TFieldTexts fields_;

 private:
  friend class TRecordStream;

  TObject* owner_ = nullptr;
  TFieldTable table_;
};

// Says a record class streams its text (TDataObject::StreamsXML): its ReadXML and WriteXML are
// the framework's, completed by the hooks. A subclass that overrides ReadXML or WriteXML again
// returns false.
#define CVL_STREAMS_XML \
  bool StreamsXML() const override { return true; }

// Named accessors for the fields of a record class: CVL_FIELD(DocNo, 1).
#define CVL_FIELD(NAME, INDEX)                   \
  std::string& NAME() { return fields_[INDEX]; } \
  const std::string& NAME() const { return fields_[INDEX]; }

class TDataObjectList : public TObject {
 public:
  TDataObjectList() = default;
  ~TDataObjectList() override;

  virtual const char* ElementName() const = 0;
  virtual const char* ItemElementName() const = 0;
  // The item class: a new record of it with the given owner.
  virtual TDataObject* CreateItem(TObject* owner) const = 0;

  int Count() const { return static_cast<int>(items_.size()); }
  TDataObject* Items(int i) const;

  int Add(TDataObject* record);  // appends a reference; Owner unchanged
  TDataObject* NewItem();        // a new record owned by this list, appended
  void Insert(int index, TDataObject* record);
  int IndexOf(const TDataObject* record) const;
  bool Contains(const TDataObject& record) const;
  // Appends unless an equal record is already there; the caller frees a rejected record.
  bool AddUnique(TDataObject* record);
  void AddUniqueFrom(const TDataObjectList& list);
  void CopyRefs(const TDataObjectList& list);
  void Assign(const TDataObjectList& list);  // deep copy
  bool Equals(const TDataObjectList& list) const;
  void Sort();  // CompareDataObjects, the classic (unstable) quicksort

  void Delete(int index);           // frees the item when this list owns it
  int Remove(TDataObject* record);  // former index, or -1
  TDataObject* Extract(int index);  // removes without freeing; the caller takes it
  void Clear();

  virtual xml::TNode WriteXML(xml::TNode parent) const;
  virtual void ReadXML(xml::TNode parent);
  std::string ToXMLString() const;
  void FromXMLString(std::string_view text);

 protected:
  // As TDataObject::StreamsXML: true for a list class whose ReadXML and WriteXML are these
  // (TDataObjectListOf says so; a subclass of it overriding them returns false again).
  virtual bool StreamsXML() const { return false; }

  std::vector<TDataObject*> items_;

 private:
  friend class TRecordStream;
  void Release(TDataObject* record);  // frees it when owned by this list
  void Append(TDataObject* record);
};

// A list of records of class T. T declares `static constexpr const char* kElementName`.
template <class T, const char* ListElement>
class TDataObjectListOf : public TDataObjectList {
 public:
  const char* ElementName() const override { return ListElement; }
  const char* ItemElementName() const override { return T::kElementName; }
  TDataObject* CreateItem(TObject* owner) const override { return new T(owner); }
  T* Items(int i) const { return static_cast<T*>(TDataObjectList::Items(i)); }
  T* NewItem() { return static_cast<T*>(TDataObjectList::NewItem()); }

 protected:
  bool StreamsXML() const override { return true; }
};

// A sub-record of a composite that a caller may replace with one owned elsewhere (the criteria of
// a search set, the options of a criteria): the composite frees it only while it is its Owner.
template <class T>
class TSubRecord {
 public:
  explicit TSubRecord(TObject* composite) : composite_(composite), record_(new T(composite)) {}
  ~TSubRecord() { Release(); }
  TSubRecord(const TSubRecord&) = delete;
  TSubRecord& operator=(const TSubRecord&) = delete;

  T* Get() const { return record_; }
  // Replaces the sub-record, freeing the old one when the composite owns it.
  void Set(T* record) {
    if (record == record_) return;
    Release();
    record_ = record;
  }
  // The sub-record, a new owned one when there is none.
  T& Ensure() {
    if (!record_) record_ = new T(composite_);
    return *record_;
  }

 private:
  void Release() {
    if (record_ && record_->Owner() == composite_) delete record_;
  }
  TObject* composite_;
  T* record_;
};

namespace detail {
template <class M>
struct MemberTraits;
template <class C, class T>
struct MemberTraits<T C::*> {
  using Class = C;
  using Type = T;
};

template <auto Member>
auto& MemberOf(const TDataObject& composite) {
  using Traits = MemberTraits<decltype(Member)>;
  using C = typename Traits::Class;
  // The table serves reading and writing alike; the member is never changed through a const
  // composite.
  return const_cast<typename Traits::Type&>(static_cast<const C&>(composite).*Member);
}

// A child held as a member, by unique_ptr, or as a replaceable TSubRecord.
template <class T>
T* Target(T& member) {
  return &member;
}
template <class T>
T* Target(std::unique_ptr<T>& member) {
  return member.get();
}
template <class T>
T* Target(TSubRecord<T>& member) {
  return member.Get();
}
template <class T>
T& Ensure(T& member) {
  return member;
}
template <class T>
T& Ensure(std::unique_ptr<T>& member) {
  return *member;
}
template <class T>
T& Ensure(TSubRecord<T>& member) {
  return member.Ensure();
}

template <auto Member>
TDataObject* RecordOf(const TDataObject& composite) {
  return Target(MemberOf<Member>(composite));
}
template <auto Member>
TDataObject& EnsureRecordOf(TDataObject& composite) {
  return Ensure(MemberOf<Member>(composite));
}
template <auto Member>
TDataObjectList* ListOf(const TDataObject& composite) {
  return Target(MemberOf<Member>(composite));
}
}  // namespace detail

// The child-table entry of a composite's member (`Child<&TCriteria::indexes_>()`): a sub-list,
// or a sub-record, each held as a member, by unique_ptr, or (a sub-record) as a TSubRecord.
template <auto Member>
constexpr TChildDef Child(uint8_t flags = TChildDef::cfNone) {
  using M = typename detail::MemberTraits<decltype(Member)>::Type;
  using T = std::remove_pointer_t<decltype(detail::Target(std::declval<M&>()))>;
  TChildDef def;
  def.Flags = flags;
  if constexpr (std::is_base_of_v<TDataObjectList, T>) {
    def.List = &detail::ListOf<Member>;
  } else {
    static_assert(std::is_base_of_v<TDataObject, T>, "a child is a record or a record list");
    def.Record = &detail::RecordOf<Member>;
    def.EnsureRecord = &detail::EnsureRecordOf<Member>;
  }
  return def;
}

// Compares two records field by field on their sort keys (ordinal); the list sort order.
int CompareDataObjects(const TDataObject& a, const TDataObject& b);

// ---- helpers shared by the record classes ----

// Starts with `start`; appends separator + prefix + value for each pair with a non-empty value
// (an empty result takes prefix + value trimmed instead).
std::string JoinPairs(std::string_view start, std::string_view separator,
                      std::initializer_list<TPair> pairs);
inline int MinInt(int a, int b) { return a < b ? a : b; }

// The record unit's DOM helpers.
std::string CleanXMLValue(std::string_view text);
xml::TNode AddXMLElement(xml::TNode parent, std::string_view elementName,
                         std::initializer_list<TPair> pairs, bool skipEmpty);
xml::TNode AddXMLElement(xml::TNode parent, std::string_view elementName,
                         const std::vector<std::pair<std::string, std::string>>& pairs,
                         bool skipEmpty);
void IndentXMLNode(xml::TNode node, int depth);
void IndentXMLDocument(xml::TDocument& doc);
std::string XMLDocToString(xml::TDocument& doc);  // throws Exception("Error creating XML.")
std::unique_ptr<xml::TDocument> ParseXMLString(std::string_view text);

}  // namespace corvinel
