#include "services/lookup/LookUpWorker.h"

#include <algorithm>
#include <chrono>
#include <functional>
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

// The values of one legal record but its lot, in AppendLegalRecord's order.
struct TLegalValues {
  std::string book, page, block, lotFrom, lotTo, tax_id, legal, name, arb_section,
      arb_township_number, arb_township_dir, arb_range_number, arb_range_dir, arb_half_quarter,
      arb_number, section, section_township_number, section_township_dir, section_range_number,
      section_range_dir, section_half_quarter;
};

void Append(const TLegalValues& v, const std::string& lot) {
  AppendLegalRecord(v.book, v.page, v.block, lot, v.tax_id, v.legal, v.name, v.arb_section,
                    v.arb_township_number, v.arb_township_dir, v.arb_range_number, v.arb_range_dir,
                    v.arb_half_quarter, v.arb_number, v.section, v.section_township_number,
                    v.section_township_dir, v.section_range_number, v.section_range_dir,
                    v.section_half_quarter);
}

// The records of one item: one per lot. A range of more than kMaxLotRange lots is cut there and
// named in `capped`.
void AppendLots(const TLegalValues& v, std::vector<std::string>& capped) {
  if (v.lotTo.empty() || v.lotTo == v.lotFrom) {
    Append(v, v.lotFrom);
    return;
  }
  const std::int64_t f = rtl::StrToIntDef(v.lotFrom, 0);
  std::int64_t t = rtl::StrToIntDef(v.lotTo, 0);
  if (f + t < 1 || t < f) {
    // Both ends as they stand: no numbers to count between, or a range that runs backwards.
    Append(v, v.lotFrom);
    Append(v, v.lotTo);
    return;
  }
  if (t - f + 1 > kMaxLotRange) {
    t = f + kMaxLotRange - 1;
    capped.push_back(v.lotFrom + "-" + v.lotTo);
  }
  for (std::int64_t n = f; n <= t; ++n) Append(v, std::to_string(n));
}

// The owners of the current assessment, through the second binding: the first owner's name and
// all names joined by " |"; empty when the ownership holds one child node or none.
std::pair<std::string, std::string> JoinedOwners(std::u16string_view answer) {
  auto root = dtresponsev1::GetdatatraceV1(xml::TXMLDocument::LoadFromXML(answer));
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

// The legal data packet of an answer: one record per lot of every "xref_param", the owners
// joined in the "name" field.
std::string LegalPacket(TwdmVelmorLookUp& module, std::u16string_view answer,
                        std::vector<std::string>& capped) {
  auto root = dtresponse::Getdatatrace(xml::TXMLDocument::LoadFromXML(answer));
  TClientDataSet& ds = module.dtsResultLegal;
  if (ds.Active()) ds.Close();
  ds.CreateDataSet();
  ds.MergeChangeLog();

  std::shared_ptr<dtresponse::IXMLSearch_group> r;
  int count = 0;
  try {
    r = root->Get_Response()->Get_Search_group();
    count = r->Get_Submitted_param()->Get_Xref_param()->Count();
  } catch (const Exception&) {
    count = 0;
  }
  if (count > 0) {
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
      auto x = [&] {
        return r->Get_Submitted_param()
            ->Get_Xref_param()
            ->Get_Item(i)
            ->Get_Title_param()
            ->Get_Property_legal();
      };
      TLegalValues v = common;
      v.book = Guarded([&] { return x()->Get_Plat()->Get_Book_page()->Get_Book(); });
      v.page = Guarded([&] { return x()->Get_Plat()->Get_Book_page()->Get_Page(); });
      v.block = Guarded([&] { return x()->Get_Block(); });
      v.lotFrom = Guarded([&] { return x()->Get_Lot(); });
      v.lotTo = Guarded([&] { return x()->Get_Thru_lot(); });
      v.arb_section = Guarded([&] { return x()->Get_Arb()->Get_Section()->Text(); });
      v.arb_township_number = Guarded([&] { return x()->Get_Arb()->Get_Township()->Get_Number(); });
      v.arb_township_dir = Guarded([&] { return x()->Get_Arb()->Get_Township()->Get_Dir(); });
      v.arb_range_number = Guarded([&] { return x()->Get_Arb()->Get_Range()->Get_Number(); });
      v.arb_range_dir = Guarded([&] { return x()->Get_Arb()->Get_Range()->Get_Dir(); });
      v.arb_half_quarter =
          Guarded([&] { return x()->Get_Arb()->Get_Quarter()->Get_Half_quarter(); });
      v.arb_number = Guarded([&] { return x()->Get_Arb()->Get_Arb_number()->Text(); });
      v.section = Guarded([&] { return x()->Get_Section()->Text(); });
      v.section_township_number = Guarded([&] { return x()->Get_Township()->Get_Number(); });
      v.section_township_dir = Guarded([&] { return x()->Get_Township()->Get_Dir(); });
      v.section_range_number = Guarded([&] { return x()->Get_Range()->Get_Number(); });
      v.section_range_dir = Guarded([&] { return x()->Get_Range()->Get_Dir(); });
      v.section_half_quarter = Guarded([&] { return x()->Get_Quarter()->Get_Half_quarter(); });
      AppendLots(v, capped);
    }
  }

  // The joined owners go into the "name" field of the rows that hold the first owner, before
  // the packet is written, so names with markup characters stay escaped and nothing else moves.
  const auto [first, joined] = JoinedOwners(answer);
  if (!first.empty()) {
    const int width = ds.FieldDefs[static_cast<size_t>(ds.FieldIndex("name"))].Size;
    const std::string stored = first.substr(0, static_cast<size_t>(width));
    for (int row = 0; row < ds.RecordCount(); ++row)
      if (text::SameText(ds.Value(row, "name"), stored)) ds.SetValue(row, "name", joined, false);
  }
  ds.MergeChangeLog();
  return ds.XMLData();
}

// The lookup's share of its limits: what is left of its time bounds each call.
class TBudget {
 public:
  explicit TBudget(TwdmVelmorLookUp& module) : module_(module), start_(Clock::now()) {}
  // Sets the time-outs and answer limit of the next call; false when no time is left.
  bool NextCall() {
    const auto left = module_.Limits.TotalTime -
                      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_);
    if (left <= std::chrono::milliseconds(0)) return false;
    module_.rioDataTrace->ConnectTimeout = std::min(module_.Limits.ConnectTimeout, left);
    module_.rioDataTrace->Timeout = std::min(module_.Limits.CallTimeout, left);
    module_.rioDataTrace->MaxAnswerSize = module_.Limits.MaxAnswerSize;
    return true;
  }
  std::int64_t ElapsedMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
  }

 private:
  TwdmVelmorLookUp& module_;
  Clock::time_point start_;
};

// Thrown inside the lookup when it runs out of its limits.
struct TRunOut {
  std::string Reason;
};
constexpr char kOutOfTime[] = "no complete answer in time";

std::unique_ptr<cResponse> Call(TBudget& budget,
                                const std::function<std::unique_ptr<cResponse>()>& call) {
  if (!budget.NextCall()) throw TRunOut{kOutOfTime};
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

void RunDataTraceLookUp(TVelmorLookUpExchange& Value) {
  Value.iRequestResult = -1;
  TwdmVelmorLookUp& module = LookUpModule();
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
  // Callers name the address: where a deployment lists the allowed ones, no other is called.
  const std::vector<std::string>& allowed = module.AllowedAddresses;
  if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), server[0]) == allowed.end())
    throw Exception("The data service address is not allowed: " + server[0]);
  std::string& message = Value.sRequestResultMessage;
  message = "Server properties acepted";

  auto proxy = CreateUGServiceProxy(false, server[0], module.rioDataTrace);
  const rtl::TDateTime started = rtl::Now();
  TBudget budget(module);
  std::u16string data;  // the last part as it arrived
  bool downloading = false;
  std::vector<std::string> capped;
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
      data = answer->mData;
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
  } catch (const TRunOut& out) {
    Value.iRequestResult = kLookUpTimedOut;
    message += std::string(kCrLf) + " Lookup stopped: " + out.Reason;
    Value.iResponseType = TResponseType::rrError;
  }
  const double seconds = static_cast<double>(budget.ElapsedMs()) / 1000;

  // After a refused submission the caller's own result data and type stand here.
  if (!downloading) data = text::AnsiToWide(Value.sResultData);
  if (Value.iResponseType == TResponseType::rrDataTraceList) {
    if (!Value.sResultData.empty()) Value.sResultData = TransformDataTraceList(module, data);
  } else if (Value.iResponseType == TResponseType::rrDataTraceLegal) {
    Value.sResultData = LegalPacket(module, data, capped);
  }
  for (const std::string& pair : capped) message += " Lot range capped: " + pair + kCrLf;
  message += std::string(kCrLf) + " Time Delta, sec: " + rtl::FloatToStr(seconds) + kCrLf +
             " Request submitted at : " + rtl::DateTimeToStr(started) + kCrLf;
}

}  // namespace corvinel::lookup
