#include "services/lookup/LookUpWorker.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/net/Http.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "services/lookup/DTResponseSchema.h"
#include "services/lookup/DTResponseV1.h"
#include "services/lookup/LookUpModule.h"
#include "services/lookup/UGService.h"

namespace corvinel::lookup {

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kCrLf[] = "\r\n";

std::string Ansi(std::u16string_view wide) { return text::WideToAnsi(wide); }

// A value read on its own: a path that cannot be read gives the empty text.
std::string Guarded(const std::function<std::u16string()>& read) {
  try {
    return Ansi(read());
  } catch (const Exception&) {
    return {};
  }
}

// Thrown inside the lookup when it runs out of its limits.
struct TRunOut {
  std::string Reason;
};
constexpr char kOutOfTime[] = "no complete answer in time";

// What is left of one lookup's limits: its time, counted from the request's arrival, and the
// records it may make.
class TBudget {
 public:
  TBudget(TwdmVelmorLookUp& module, Clock::time_point received)
      : module_(module), deadline_(received + module.Limits.TotalTime) {}
  Clock::time_point Deadline() const { return deadline_; }
  // Sets the time-outs and answer limit of the next call; TRunOut when no time is left.
  void NextCall() {
    const auto left = Left();
    module_.rioDataTrace->ConnectTimeout = std::min(module_.Limits.ConnectTimeout, left);
    module_.rioDataTrace->Timeout = std::min(module_.Limits.CallTimeout, left);
    const std::int64_t limit = module_.Limits.MaxAnswerSize;
    module_.rioDataTrace->MaxAnswerSize =
        limit > 0 ? std::min(limit, kMaxDataServiceAnswer) : kMaxDataServiceAnswer;
  }
  // TRunOut once the time is over.
  void Check() const { Left(); }
  // Counts one more record; TRunOut past the lookup's share.
  void CountRecord() {
    if (++records_ > module_.Limits.MaxRecords)
      throw TRunOut{"the answer holds more than " + std::to_string(module_.Limits.MaxRecords) +
                    " records"};
    if ((records_ & 0xFF) == 0) Check();
  }

 private:
  Clock::time_point Now() const { return module_.Clock ? module_.Clock() : Clock::now(); }
  std::chrono::milliseconds Left() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Now());
    if (left <= std::chrono::milliseconds(0)) throw TRunOut{kOutOfTime};
    return left;
  }
  TwdmVelmorLookUp& module_;
  Clock::time_point deadline_;
  std::int64_t records_ = 0;
};

// The values of one legal record but its lot, in AppendLegalRecord's order.
struct TLegalValues {
  std::string book, page, block, lotFrom, lotTo, tax_id, legal, name, arb_section,
      arb_township_number, arb_township_dir, arb_range_number, arb_range_dir, arb_half_quarter,
      arb_number, section, section_township_number, section_township_dir, section_range_number,
      section_range_dir, section_half_quarter;
};

void Append(const TLegalValues& v, const std::string& lot, TBudget& budget) {
  budget.CountRecord();
  AppendLegalRecord(v.book, v.page, v.block, lot, v.tax_id, v.legal, v.name, v.arb_section,
                    v.arb_township_number, v.arb_township_dir, v.arb_range_number, v.arb_range_dir,
                    v.arb_half_quarter, v.arb_number, v.section, v.section_township_number,
                    v.section_township_dir, v.section_range_number, v.section_range_dir,
                    v.section_half_quarter);
}

// The records of one item: one per lot. A range of more than kMaxLotRange lots ends the lookup.
void AppendLots(const TLegalValues& v, TBudget& budget) {
  if (v.lotTo.empty() || v.lotTo == v.lotFrom) {
    Append(v, v.lotFrom, budget);
    return;
  }
  const std::int64_t f = rtl::StrToIntDef(v.lotFrom, 0);
  const std::int64_t t = rtl::StrToIntDef(v.lotTo, 0);
  if (f + t < 1 || t < f) {
    // Both ends as they stand: no numbers to count between, or a range that runs backwards.
    Append(v, v.lotFrom, budget);
    Append(v, v.lotTo, budget);
    return;
  }
  if (t - f + 1 > kMaxLotRange)
    throw TRunOut{"lot range " + v.lotFrom + "-" + v.lotTo + " holds more than " +
                  std::to_string(kMaxLotRange) + " lots"};
  for (std::int64_t n = f; n <= t; ++n) Append(v, std::to_string(n), budget);
}

// The owners of the current assessment, through the second binding: the first owner's name and
// all names joined by " |"; empty when the ownership holds one child node or none.
std::pair<std::string, std::string> JoinedOwners(std::u16string_view answer) {
  auto root = dtresponsev1::GetdatatraceV1(xml::TXMLDocument::LoadFromXML(answer, true));
  auto ownership = root->Get_Response()
                       ->Get_Search_group()
                       ->Get_Search_object()
                       ->Get_Search_unit()
                       ->Get_Tax_report()
                       ->Get_Current_taxes()
                       ->Get_Current_assessment()
                       ->Get_Ownership();
  xml::TXMLNodeList children = ownership->ChildNodes();
  if (children.Count() <= 1) return {};
  const std::string first = Ansi(ownership->Get_Owner()->Get_Name());
  std::string joined;
  bool any = false;
  for (int i = 0; i < children.Count(); ++i) {
    auto child = children.Get(i);
    if (child->NodeType() != xml::TNodeType::Element) continue;
    auto name = child->ChildNodes().FindNode("name");
    if (!name) continue;
    const std::string text = Ansi(name->Text());
    if (text.empty()) continue;
    joined += (any ? " |" : "") + text;
    any = true;
  }
  return {first, joined};
}

// The records of every "xref_param" of the answer, one per lot, into the module's legal data set.
void AppendLegalRecords(TwdmVelmorLookUp& module, std::u16string_view answer, TBudget& budget) {
  auto root = dtresponse::Getdatatrace(xml::TXMLDocument::LoadFromXML(answer, true));
  TClientDataSet& ds = module.dtsResultLegal;
  if (ds.Active()) ds.Close();
  ds.CreateDataSet();
  ds.MergeChangeLog();

  std::shared_ptr<dtresponse::IXMLSearch_group> r;
  std::shared_ptr<dtresponse::IXMLXref_paramList> items;
  int count = 0;
  try {
    r = root->Get_Response()->Get_Search_group();
    items = r->Get_Submitted_param()->Get_Xref_param();
    count = items->Count();
  } catch (const Exception&) {
    count = 0;
  }
  if (count <= 0) return;
  TLegalValues common;
  common.tax_id = Guarded([&] {
    return r->Get_Submitted_param()->Get_Tax_param()->Get_Item(0)->Get_Folio()->Get_Freeform();
  });
  auto report = [&] { return r->Get_Search_object()->Get_Search_unit()->Get_Tax_report(); };
  common.legal = Guarded([&] {
    return report()->Get_Tax_parcel()->Get_Property()->Get_Property_legal()->Get_Freeform();
  });
  common.name = Guarded([&] {
    return report()
        ->Get_Current_taxes()
        ->Get_Current_assessment()
        ->Get_Ownership()
        ->Get_Owner()
        ->Get_Name();
  });
  for (int i = 0; i < count; ++i) {
    budget.Check();
    TLegalValues v = common;
    // The item's legal description is found once; each value below it is read on its own.
    std::shared_ptr<dtresponse::IXMLProperty_legal> x;
    try {
      x = items->Get_Item(i)->Get_Title_param()->Get_Property_legal();
    } catch (const Exception&) {
    }
    if (x) {
      v.book = Guarded([&] { return x->Get_Plat()->Get_Book_page()->Get_Book(); });
      v.page = Guarded([&] { return x->Get_Plat()->Get_Book_page()->Get_Page(); });
      v.block = Guarded([&] { return x->Get_Block(); });
      v.lotFrom = Guarded([&] { return x->Get_Lot(); });
      v.lotTo = Guarded([&] { return x->Get_Thru_lot(); });
      v.arb_section = Guarded([&] { return x->Get_Arb()->Get_Section()->Text(); });
      v.arb_township_number = Guarded([&] { return x->Get_Arb()->Get_Township()->Get_Number(); });
      v.arb_township_dir = Guarded([&] { return x->Get_Arb()->Get_Township()->Get_Dir(); });
      v.arb_range_number = Guarded([&] { return x->Get_Arb()->Get_Range()->Get_Number(); });
      v.arb_range_dir = Guarded([&] { return x->Get_Arb()->Get_Range()->Get_Dir(); });
      v.arb_half_quarter = Guarded([&] { return x->Get_Arb()->Get_Quarter()->Get_Half_quarter(); });
      v.arb_number = Guarded([&] { return x->Get_Arb()->Get_Arb_number()->Text(); });
      v.section = Guarded([&] { return x->Get_Section()->Text(); });
      v.section_township_number = Guarded([&] { return x->Get_Township()->Get_Number(); });
      v.section_township_dir = Guarded([&] { return x->Get_Township()->Get_Dir(); });
      v.section_range_number = Guarded([&] { return x->Get_Range()->Get_Number(); });
      v.section_range_dir = Guarded([&] { return x->Get_Range()->Get_Dir(); });
      v.section_half_quarter = Guarded([&] { return x->Get_Quarter()->Get_Half_quarter(); });
    }
    AppendLots(v, budget);
  }
}

// The legal data packet of an answer: one record per lot of every "xref_param", the owners
// joined in the "name" field.
std::string LegalPacket(TwdmVelmorLookUp& module, std::u16string_view answer, TBudget& budget) {
  // The first binding's document goes before the second one's is read.
  AppendLegalRecords(module, answer, budget);
  TClientDataSet& ds = module.dtsResultLegal;
  budget.Check();

  // The joined owners go into the "name" field of the rows that hold the first owner, before
  // the packet is written, so names with markup characters stay escaped and nothing else moves.
  const auto [first, joined] = JoinedOwners(answer);
  if (!first.empty()) {
    const int width = ds.FieldDefs[static_cast<size_t>(ds.FieldIndex("name"))].Size;
    const std::string stored = first.substr(0, static_cast<size_t>(width));
    for (int row = 0; row < ds.RecordCount(); ++row)
      if (text::SameText(ds.Value(row, "name"), stored)) ds.SetValue(row, "name", joined, false);
  }
  budget.Check();
  ds.MergeChangeLog();
  return ds.XMLData();
}

std::unique_ptr<cResponse> Call(TBudget& budget,
                                const std::function<std::unique_ptr<cResponse>()>& call) {
  budget.NextCall();
  std::unique_ptr<cResponse> answer;
  try {
    answer = call();
  } catch (const net::ETransportError& e) {
    if (e.Code() == net::kSocketTimeout) throw TRunOut{kOutOfTime};
    throw;
  }
  if (!answer) throw Exception("The title-plant data service sent no answer record");
  return answer;
}

}  // namespace

void AppendLegalRecord(const std::string& book, const std::string& page, const std::string& block,
                       const std::string& lot, const std::string& tax_id, const std::string& legal,
                       const std::string& name, const std::string& arb_section,
                       const std::string& arb_township_number, const std::string& arb_township_dir,
                       const std::string& arb_range_number, const std::string& arb_range_dir,
                       const std::string& arb_half_quarter, const std::string& arb_number,
                       const std::string& section, const std::string& section_township_number,
                       const std::string& section_township_dir,
                       const std::string& section_range_number,
                       const std::string& section_range_dir,
                       const std::string& section_half_quarter) {
  TClientDataSet& ds = LookUpModule().dtsResultLegal;
  const std::pair<const char*, const std::string*> values[] = {
      {"book", &book},
      {"page", &page},
      {"block", &block},
      {"lot", &lot},
      {"tax_id", &tax_id},
      {"legal", &legal},
      {"name", &name},
      {"arb_section", &arb_section},
      {"arb_township_number", &arb_township_number},
      {"arb_township_dir", &arb_township_dir},
      {"arb_range_number", &arb_range_number},
      {"arb_range_dir", &arb_range_dir},
      {"arb_half_quarter", &arb_half_quarter},
      {"arb_number", &arb_number},
      {"section", &section},
      {"section_township_number", &section_township_number},
      {"section_township_dir", &section_township_dir},
      {"section_range_number", &section_range_number},
      {"section_range_dir", &section_range_dir},
      {"section_half_quarter", &section_half_quarter}};
  ds.Append();
  for (const auto& [field, value] : values) ds.SetValue(ds.RecordCount(), field, *value);
  ds.Post();
}

namespace {

constexpr char kNoTurn[] = "no turn in time, other lookups held the service";

// The lookup proper, under the module's lock.
void RunLocked(TwdmVelmorLookUp& module, TVelmorLookUpExchange& Value, TBudget& budget) {
  TClientDataSet& properties = module.dtsServerProperties;
  properties.SetXMLData(Value.sProviderData);

  std::string server[3];
  const char* const names[] = {"AD", "SU", "SP"};
  for (int i = 0; i < 3; ++i) {
    int row = 0;
    while (row < properties.RecordCount() && properties.Value(row, "PropertyName") != names[i])
      ++row;
    if (row == properties.RecordCount()) {
      Value.iRequestResult = 400;
      Value.sRequestResultMessage = std::string("Server property is missing: ") + names[i];
      return;
    }
    server[i] = properties.Value(row, "PropertyValue");
  }
  properties.EmptyDataSet();
  // Callers name the address: where a deployment lists the allowed ones, no other is called.
  const std::vector<std::string>& allowed = module.AllowedAddresses;
  if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), server[0]) == allowed.end())
    throw Exception("The data service address is not allowed: " + server[0]);
  std::string& message = Value.sRequestResultMessage;
  message = "Server properties acepted";

  auto proxy = CreateUGServiceProxy(false, server[0], module.rioDataTrace);
  const rtl::TDateTime started = rtl::Now();
  const Clock::time_point callsStarted = Clock::now();
  auto elapsed = [&] {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - callsStarted);
    return static_cast<double>(ms.count()) / 1000;
  };
  std::optional<double> seconds;
  std::u16string data;  // the last part as it arrived
  bool downloading = false;
  try {
    auto answer = Call(budget, [&] {
      return proxy->UGSubmit(text::AnsiToWide(server[1]), text::AnsiToWide(server[2]),
                             text::AnsiToWide(Value.sRequestData));
    });
    const std::string uid = answer->GetmUID();
    std::string retrieveId;
    int parts = 0;
    auto download = [&](TResponseType type) {
      if (parts >= module.Limits.MaxParts)
        throw TRunOut{"no complete answer in " + std::to_string(parts) + " parts"};
      answer = Call(budget, [&] { return proxy->UGDownload(uid, retrieveId); });
      ++parts;
      data = std::move(answer->mData);
      Value.sResultData = Ansi(data);
      retrieveId = Ansi(answer->mRetrieveID);
      Value.iResponseType = type;
    };
    if (answer->mStatusCode < 0) {
      Value.iRequestResult = answer->mStatusCode;
      message += kCrLf + Ansi(answer->mStatusText) + kCrLf + Ansi(answer->mApplicationMessages);
    } else {
      message += std::string(kCrLf) + " >< SUBMITTED ><" + Ansi(answer->mStatusText) + " >< " +
                 Ansi(answer->mApplicationMessages);
      downloading = true;
      download(TResponseType::rrDataTraceList);
    }
    while (answer->mStatusCode >= 0 && answer->mStatusCode != 1)
      download(TResponseType::rrDataTraceLegal);
    if (downloading && answer->mStatusCode < 0) {
      // A failed part is reported, not processed.
      Value.iRequestResult = answer->mStatusCode;
      message += kCrLf + Ansi(answer->mStatusText) + kCrLf + Ansi(answer->mApplicationMessages);
      Value.iResponseType = TResponseType::rrError;
    }
    answer.reset();
    seconds = elapsed();

    // After a refused submission the caller's own result data and type stand here.
    if (!downloading) data = text::AnsiToWide(Value.sResultData);
    std::string result;
    if (Value.iResponseType == TResponseType::rrDataTraceList) {
      if (!Value.sResultData.empty()) result = TransformDataTraceList(module, data);
    } else if (Value.iResponseType == TResponseType::rrDataTraceLegal) {
      result = LegalPacket(module, data, budget);
    } else {
      result = std::move(Value.sResultData);
    }
    budget.Check();
    if (static_cast<std::int64_t>(result.size()) > module.Limits.MaxResultSize)
      throw TRunOut{"the answer would be larger than " +
                    std::to_string(module.Limits.MaxResultSize) + " bytes"};
    Value.sResultData = std::move(result);
  } catch (const TRunOut& out) {
    Value.iRequestResult = kLookUpTimedOut;
    message += std::string(kCrLf) + " Lookup stopped: " + out.Reason;
    Value.iResponseType = TResponseType::rrError;
    // What a run-out leaves: the last part as it arrived, when it fits the answer.
    if (downloading) Value.sResultData = Ansi(data);
    if (static_cast<std::int64_t>(Value.sResultData.size()) > module.Limits.MaxResultSize)
      Value.sResultData.clear();
  }
  if (!seconds) seconds = elapsed();
  message += std::string(kCrLf) + " Time Delta, sec: " + rtl::FloatToStr(*seconds) + kCrLf +
             " Request submitted at : " + rtl::DateTimeToStr(started) + kCrLf;
}

}  // namespace

void RunDataTraceLookUp(TVelmorLookUpExchange& Value) {
  Value.iRequestResult = -1;
  TwdmVelmorLookUp& module = LookUpModule();
  TBudget budget(module, RequestReceived());
  // One lookup at a time (they share the module's data sets); the wait is part of the budget.
  std::unique_lock lock(module.Lookups, std::defer_lock);
  if (!lock.try_lock_until(budget.Deadline())) {
    Value.iRequestResult = kLookUpTimedOut;
    Value.iResponseType = TResponseType::rrError;
    Value.sRequestResultMessage = std::string("Lookup stopped: ") + kNoTurn;
    return;
  }
  // A lookup's records, documents and answer texts can take hundreds of MB: give them back to
  // the system when it ends, however it ends.
  struct TGiveBack {
    TwdmVelmorLookUp& module;
    ~TGiveBack() {
      module.dtsResultLegal.EmptyDataSet();
      module.dtsServerProperties.EmptyDataSet();
      malloc_trim(0);
    }
  } giveBack{module};
  RunLocked(module, Value, budget);
}

}  // namespace corvinel::lookup
