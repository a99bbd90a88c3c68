/*
 * Builds a plain-text listing of one document's index and shows it read-only in a modal window,
 * either from an index object in memory or from rows of the plant's database. Both ways copy their
 * values into the same structs, so one set of builders formats the entries, and both lay out eight
 * header items followed by five sorted sections. The database way has a stored procedure fill a
 * randomly named temporary table, reads it back and drops it before the window opens. Lines are
 * joined with CRLF and turned to LF just for the memo.
 */
#include "searchmanager/results/CompleteIndexing.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <mutex>
#include <random>

#include "analysis/ExceptionTemplates.h"
#include "core/Index.h"
#include "platform/form/FormControl.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel {

namespace {

constexpr const char* kCRLF = "\r\n";
// A line break inside a legal or related entry: the next line keeps the entry's indent.
constexpr const char* kBreak = "\r\n  ";

// The values of one legal description, by the plant's column names or the land's fields.
struct TLegalValues {
  // Both callers fill this by position with plain strings, so a swapped field still compiles.
  // Change the order here and in IndexText and RecordText together; the same goes for
  // TRelatedValues.
  std::string Lots, Blocks, Units, Addition, Subdivision, Quarters, Sections, Township, Range,
      PlatType, PlatBook, PlatPage, AbstractNo, AbstractName, Parcel, PreviousParcel, Arbs,
      PreviousArb, PID, LandComment;
};

struct TRelatedValues {
  std::string BookType, BookNo, PageNo, DocNo, DocType;
};

// "Label: value" + after for each present value; true when one was.
bool AppendPresent(std::string& s,
                   std::initializer_list<std::pair<const char*, const std::string*>> items,
                   const char* after) {
  // The after text follows the last value too: Lots "5" and Units "2" with no Blocks give "Lot(s):
  // 5  Unit(s): 2  ". Callers use the result to decide whether the group needs a line break.
  bool any = false;
  for (const auto& [label, value] : items) {
    if (value->empty()) continue;
    s += std::string(label) + *value + after;
    any = true;
  }
  return any;
}

// With nothing present this returns just the two-space indent, which AddKept drops. Lots "5" and
// Sections "12" from the database give "  Lot(s): 5  ", a break, "  Section: 12  " and a closing
// break with its indent.
std::string LegalEntry(const TLegalValues& v, bool database) {
  std::string s = "  ";
  // The two sources break differently after the lots: kBreak indents the next line by two, kCRLF
  // starts it at the margin. An Addition brings two spaces of its own, so there it stands four in
  // for database rows and two in for an index.
  if (AppendPresent(s, {{"Lot(s): ", &v.Lots}, {"Block(s): ", &v.Blocks}, {"Unit(s): ", &v.Units}},
                    "  "))
    s += database ? kBreak : kCRLF;
  AppendPresent(s, {{"  Addition: ", &v.Addition}, {"  Subdivision: ", &v.Subdivision}}, kCRLF);
  bool any = false;
  if (!v.Quarters.empty()) {
    s += "  " + v.Quarters + "  ";
    any = true;
  }
  if (!v.Sections.empty()) {
    s += "Section: " + v.Sections + "  ";
    any = true;
  }
  // Township and range count as absent when they are blank as well as when empty; the other values
  // are tested for empty alone.
  const std::string township = text::Trim(v.Township);
  if (!township.empty()) {
    s += "Township: " + township + "  ";
    any = true;
  }
  if (!text::Trim(v.Range).empty()) {
    s += text::Trim("Range: " + v.Range) + "  ";
    any = true;
  }
  if (any) s += kBreak;
  if (AppendPresent(s,
                    {{"Plat Type: ", &v.PlatType},
                     {"Plat Book: ", &v.PlatBook},
                     {"Plat Page: ", &v.PlatPage}},
                    "  "))
    s += kBreak;
  if (AppendPresent(s, {{"Abstract #: ", &v.AbstractNo}, {"Abstract Name: ", &v.AbstractName}},
                    "  "))
    s += kBreak;
  if (AppendPresent(s, {{"Parcel: ", &v.Parcel}, {"Previous Parcel: ", &v.PreviousParcel}}, "  "))
    s += kBreak;
  if (AppendPresent(s, {{"Arb(s): ", &v.Arbs}, {"Previous Arb: ", &v.PreviousArb}}, "  "))
    s += kBreak;
  AppendPresent(s, {{"PID: ", &v.PID}, {"Land Comment: ", &v.LandComment}}, kBreak);
  return s;
}

// Document number and type share one line: "123" and "WD" give "  Document #: 123 Instrument Type:
// WD" and a break. With no value it returns the bare indent, as LegalEntry does.
std::string RelatedEntry(const TRelatedValues& v) {
  std::string s = "  ";
  if (AppendPresent(
          s, {{"Book Type: ", &v.BookType}, {"Book #: ", &v.BookNo}, {"Page #: ", &v.PageNo}}, " "))
    s += kBreak;
  bool any = false;
  if (!v.DocNo.empty()) {
    s += "Document #: " + v.DocNo + " ";
    any = true;
  }
  if (!v.DocType.empty()) {
    s += "Instrument Type: " + v.DocType;
    any = true;
  }
  if (any) s += kBreak;
  return s;
}

// The five sections: entries sorted without regard to case, each once.
struct TSections {
  rtl::TStringList Grantors, Grantees, Legals, Addresses, Relateds;
  TSections() {
    // RecordText may offer the same grantor or legal again in row after row; ignoring duplicates
    // folds them into one entry.
    for (rtl::TStringList* list : {&Grantors, &Grantees, &Legals, &Addresses, &Relateds}) {
      list->SetSorted(true);
      list->SetDuplicates(rtl::TDuplicates::dupIgnore);
    }
  }
  void AddParty(rtl::TStringList& list, const std::string& full) {
    if (!full.empty()) list.Add("  " + full);
  }
  void AddAddresses(const std::string& property, const std::string& ret) {
    if (!property.empty()) Addresses.Add("  Property Address: " + property);
    if (!ret.empty()) Addresses.Add("  Return Address: " + ret);
  }
  void AddKept(rtl::TStringList& list, const std::string& entry) {
    // An entry without values is two blanks, not an empty string, so the test needs Trim; the
    // entry itself goes in untrimmed to keep its indent.
    if (!text::Trim(entry).empty()) list.Add(entry);
  }
  void AppendTo(std::vector<std::string>& lines) const {
    const std::pair<const char*, const rtl::TStringList*> sections[] = {{"Grantors: ", &Grantors},
                                                                        {"Grantees: ", &Grantees},
                                                                        {"Legals: ", &Legals},
                                                                        {"Addresses: ", &Addresses},
                                                                        {"Relateds: ", &Relateds}};
    bool first = true;
    for (const auto& [heading, list] : sections) {
      // Headings are written even for empty sections, with an empty line between sections: five
      // empty ones make 5 + 4 = 9 lines.
      if (!first) lines.emplace_back();
      first = false;
      lines.emplace_back(heading);
      for (int i = 0; i < list->Count(); ++i) lines.push_back((*list)[i]);
    }
  }
};

// The eight header items: label, value on the next line, then an empty line.
void AppendHeader(std::vector<std::string>& lines, const char* label, const std::string& value,
                  bool present) {
  // The empty line comes even when the item is absent, so an absent item still leaves a gap in the
  // header.
  if (present) {
    lines.emplace_back(label);
    lines.push_back("  " + value);
  }
  lines.emplace_back();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) s += kCRLF;
    s += lines[i];
  }
  return s;
}

std::string Column(const IPlantConnection::TRow& row, const char* name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

// A date of the plant ("yyyy-mm-dd ...") in the short date format; other text as it is.
std::string PlantDate(const std::string& value) {
  int y = 0, m = 0, d = 0;
  rtl::TDateTime date = 0;
  // "2023-05-17 00:00:00" passes, as the text after the day is not read; "2023-02-30" matches the
  // pattern but is no date and is returned unchanged.
  if (std::sscanf(value.c_str(), "%4d-%2d-%2d", &y, &m, &d) == 3 &&
      rtl::TryEncodeDate(y, m, d, date))
    return rtl::DateToStr(date);
  return value;
}

// Only an integer record id goes into the plant's SQL.
void CheckRecordId(const std::string& id) {
  // One leading minus is allowed and then 1 to 18 digits, which fit a 64-bit integer: "-12" has 2
  // digits and passes, "-" has none and throws. The id is put into the SQL without quotes, so this
  // has to run before the statement is built.
  size_t digits = id.size();
  size_t at = !id.empty() && id[0] == '-' ? 1 : 0;
  digits -= at;
  bool ok = digits > 0 && digits <= 18;
  for (; ok && at < id.size(); ++at) ok = id[at] >= '0' && id[at] <= '9';
  if (!ok) throw Exception("'" + id + "' is not a valid record id");
}

std::string QuotedSql(const std::string& s) {
  return "'" + text::StringReplace(s, "'", "''") + "'";
}

// The memo keeps lines by LF.
QString MemoText(const std::string& text) {
  return ui::ToQString(text::StringReplace(text, kCRLF, "\n"));
}

}  // namespace

TfrmCompleteIndex::TfrmCompleteIndex(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmCompleteIndex", "Complete Indexing", 440, 480, 13});
  memIndex_ = new QPlainTextEdit(this);
  memIndex_->setObjectName("memIndex");
  memIndex_->setReadOnly(true);
  memIndex_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memIndex_->setLineWrapMode(QPlainTextEdit::NoWrap);
  btnClose_ = new QPushButton("&Close", this);
  btnClose_->setObjectName("btnClose");
  ui::Connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnClose_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(memIndex_, 1);
  layout->addLayout(buttons);
}

std::string TfrmCompleteIndex::IndexText(const TIndex& Index) {
  std::vector<std::string> lines;
  auto item = [&](const char* label, const std::string& value) {
    AppendHeader(lines, label, value, !value.empty());
  };
  item("Book Type: ", Index.BookType());
  item("Book No: ", Index.BookNo());
  item("Page No: ", Index.PageNo());
  item("Document No: ", Index.DocNo());
  item("Filed Date: ", Index.FiledDate());
  item("Instrument Type: ", Index.DocType());
  // Here "0" stands for no consideration, so the usual test for empty is not used; RecordText
  // shows the item even when it is zero.
  AppendHeader(lines, "Consideration: ", Index.Consideration(), Index.Consideration() != "0");
  item("Instrument Date: ", Index.DocDate());

  TSections sections;
  for (int i = 0; i < Index.Grantors().Count(); ++i)
    sections.AddParty(sections.Grantors, Index.Grantors().Items(i)->Full());
  for (int i = 0; i < Index.Grantees().Count(); ++i)
    sections.AddParty(sections.Grantees, Index.Grantees().Items(i)->Full());
  for (int i = 0; i < Index.Lands().Count(); ++i) {
    const TLand& l = *Index.Lands().Items(i);
    sections.AddKept(
        sections.Legals,
        LegalEntry({l.Lots(),        l.Blocks(),       l.Units(),      l.Addition(),
                    l.Subdivision(), l.Quarters(),     l.Sections(),   l.Township(),
                    l.Range(),       l.PlatBookType(), l.PlatBookNo(), l.PlatPageNo(),
                    l.AbstractNo(),  l.AbstractName(), l.Parcel(),     l.PreviousParcel(),
                    l.Arbs(),        l.PreviousArb(),  l.PID(),        l.LandComment()},
                   false));
  }
  for (int i = 0; i < Index.Addresses().Count(); ++i) {
    const TAddress& a = *Index.Addresses().Items(i);
    sections.AddAddresses(a.PropAddress(), a.RetAddress());
  }
  for (int i = 0; i < Index.Relateds().Count(); ++i) {
    const TRelated& r = *Index.Relateds().Items(i);
    sections.AddKept(sections.Relateds, RelatedEntry({r.RBookType(), r.RBookNo(), r.RPageNo(),
                                                      r.RDocNo(), r.RDocType()}));
  }
  sections.AppendTo(lines);
  if (!Index.Comment().empty()) {
    lines.emplace_back();
    lines.push_back(" General Comment: " + Index.Comment());
  }
  return Joined(lines);
}

std::string TfrmCompleteIndex::RecordText(const std::vector<IPlantConnection::TRow>& Rows) {
  static const IPlantConnection::TRow kNoRow;
  // Header values are taken from the first row and the sections from the whole set. Without rows,
  // kNoRow leaves the header items blank, except for a consideration of zero.
  const IPlantConnection::TRow& first = Rows.empty() ? kNoRow : Rows.front();
  std::vector<std::string> lines;
  auto item = [&](const char* label, const char* column) {
    const std::string value = Column(first, column);
    AppendHeader(lines, label, value, !value.empty());
  };
  auto date = [&](const char* label, const char* column) {
    // A date counts as present when its column exists, even with empty text; the label then has an
    // empty value under it.
    const bool present = first.count(column) > 0;
    AppendHeader(lines, label, present ? PlantDate(first.at(column)) : std::string(), present);
  };
  item("Book Type: ", "Book Type");
  item("Book No: ", "Book #");
  item("Page No: ", "Page #");
  item("Document No: ", "Doc #");
  date("Filed Date: ", "Filed Date");
  item("Instrument Type: ", "Instr Type");
  rtl::Currency consideration;
  // Text that does not convert counts as zero, and the item is shown regardless.
  if (!rtl::TryStrToCurr(Column(first, "Consideration"), consideration)) consideration = {};
  AppendHeader(lines, "Consideration: ", FormatConsideration(consideration), true);
  date("Instrument Date: ", "Instr Date");

  TSections sections;
  for (const IPlantConnection::TRow& row : Rows) {
    auto c = [&](const char* name) { return Column(row, name); };
    sections.AddParty(sections.Grantors, c("Grantor"));
    sections.AddParty(sections.Grantees, c("Grantee"));
    sections.AddKept(
        sections.Legals,
        LegalEntry({c("Lot"),         c("Block"),         c("Unit"),      c("Addition"),
                    c("Subdivision"), c("Quarters"),      c("Section"),   c("Township"),
                    c("Range"),       c("Plat Type"),     c("Plat Book"), c("Plat Page"),
                    c("Abstract #"),  c("Abstract Name"), c("Parcel"),    c("Previous Parcel"),
                    c("Arb"),         c("Previous Arb"),  c("PID"),       c("Land Comment")},
                   true));
    sections.AddAddresses(c("Property Address"), c("Return Address"));
    sections.AddKept(sections.Relateds, RelatedEntry({c("RBook Type"), c("RBook #"), c("RPage #"),
                                                      c("RDoc #"), c("RInstr Type")}));
  }
  sections.AppendTo(lines);
  return Joined(lines);
}

std::string TfrmCompleteIndex::TemporaryTableName() {
  // Seeded once: a generator seeded from the clock on every call repeats within one tick.
  static std::mutex lock;
  // The static is initialised once even with several threads, but drawing from it changes its
  // state, hence the lock.
  static std::mt19937 generator{std::random_device{}()};
  // The top value is 7FFFFFFE in hex, so eight digits and the terminator fill the buffer exactly;
  // 255 gives "##tt000000FF".
  std::uniform_int_distribution<int32_t> number(0, 2147483646);
  int32_t value = 0;
  {
    std::lock_guard<std::mutex> hold(lock);
    value = number(generator);
  }
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(value));
  // In SQL Server "##" makes a global temporary table. It outlasts the EXEC that creates it, so
  // ShowRecord can still read it, but other sessions share the same names, hence the random part.
  return std::string("##tt") + hex;
}

void TfrmCompleteIndex::FillRecordTable(const std::string& TableName, const std::string& RecordId,
                                        IPlantConnection& Connection) {
  CheckRecordId(RecordId);
  const std::string query =
      "Select DISTINCT iRecordID from tbldocumentinfo where irecordid = " + RecordId;
  // Quoting is nested: the query and the table name are quoted as arguments, then the whole call
  // is quoted again for EXEC, which doubles the inner quotes; EXEC undoes that outer layer.
  const std::string procedure = "USC_SEARCH_5 " + QuotedSql(query) + ", NULL, NULL, NULL, " +
                                QuotedSql(TableName) +
                                ", 0, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL, 1";
  Connection.Execute("EXEC(" + QuotedSql(procedure) + ")", 120);
}

void TfrmCompleteIndex::ShowRecord(const std::string& RecordId, IPlantConnection& Connection) {
  CheckRecordId(RecordId);
  const std::string table = TemporaryTableName();
  FillRecordTable(table, RecordId, Connection);
  const std::vector<IPlantConnection::TRow> rows =
      Connection.Open("Select * from " + table + " where irecordid = " + RecordId);
  memIndex_->setPlainText(MemoText(RecordText(rows)));
  // The rows are already in memory and the memo is filled, so the table can go before the modal
  // window opens and does not stay while the user reads.
  Connection.Execute("Drop table " + table, 0);
  ui::ShowModal(*this);
}

void TfrmCompleteIndex::ShowIndex(const TIndex& Index) {
  memIndex_->setPlainText(MemoText(IndexText(Index)));
  ui::ShowModal(*this);
}

}  // namespace corvinel
