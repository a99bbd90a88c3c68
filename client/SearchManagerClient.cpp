/*
 * Turns the client's operations into HTTP POSTs to the service and reads the answers back, as text
 * or as records. Operations build a body and pass it to Send, which compresses it, cuts a long one
 * into pieces, retries dropped connections, holds the answer to a size limit and inflates it.
 * RequestURL describes a request from members (Order, County, ImageID, PageNo, Compression), so an
 * operation sets those before it sends. UseLinkURI picks LinkURI or HomeURI. LoadOrder, Search and
 * the validations also report a failure before they rethrow it.
 */
#include "client/SearchManagerClient.h"

#include <algorithm>
#include <optional>

#include "client/Compression.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Index.h"
#include "core/Order.h"
#include "platform/net/Http.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/Number.h"
#include "platform/ui/UiServices.h"
#include "platform/xml/Dom.h"

namespace corvinel {

// Indexed by the action number, so an entry's position is its meaning and must agree with the ac
// constants. A surplus name fails to compile, but a missing one leaves a null pointer at the end,
// which RequestURL would append to a string.
const std::array<const char*, kActionCount> ActionNames = {
    "LOADORDER",
    "SEARCH",
    "PHONEBOOK",
    "SAVEORDER",
    "SASETTINGSLOAD",
    "SADATALOAD",
    "SADATASAVE",
    "MAIL",
    "GETDEFAULTLAYOUT",
    "SAVELAYOUT",
    "GETLFOPTIONS",
    "LOADORDERINFO",
    "SAVEORDERINFO",
    "GETPICKLIST",
    "DELETEORDER",
    "CLOSEORDER",
    "GETCOMPANIES",
    "GETORDERS",
    "GETIMAGEPAGE",
    "IMAGEFROMWHERE",
    "LOGEVENTS",
    "STATEINFO",
    "PING",
    "THINCLIENTMAXROWS",
    "COUNTYINFO",
    "PARTIALXML",
    "QUICKIMAGESEARCH",
    "PREPAREIMAGE",
    "GETPREPAREDIMAGE",
    "GETVELMORLOOKUP",
    "LOGLOOKUP",
    "REPORTERROR",
    "SETAUTOCHAINFLAG",
    "GETAUTOCHAINFLAG",
    "GETRECORDID",
    "RENEWORDER",
    "GETUSERNAME",
    "LOADPREVIOUSORDERS",
    "LOADCOUNTYMASTEROPTIONS",
    "LOADCOUNTYOPTIONS",
    "GETINITIALFROMDATE",
    "GETINITIALTODATE",
    "LOADHTML",
    "SAVEHTML",
    "GETCOMPANYID",
    "AFWSENDREQ",
    "AFWSENDEXCEPT",
    "AFWSENDLEGAL",
    "GETNICKNAMEFILE",
    "GETNICKNAMEFILEVERSION",
    "GETNAMINGCONVENTION",
    "GETDOCINFOFROMIMGID",
    "GETIMAGEPATH",
    "VALIDATELAND",
    "VALIDATECONTROLS",
};

// Index 1 is used only when Compression equals 1; any other value sends the empty name.
const std::array<const char*, 2> CompressionNames = {"", "COMPRESSION_UZIP"};

// The limit in bytes, applied by Send to the answer as received and again to its inflated text. An
// action not listed falls to 4 MB (4 * 1048576 = 4194304 bytes), so a new action with larger
// answers needs a case here.
size_t AnswerLimit(uint8_t Action) {
  constexpr size_t kMB = size_t{1} << 20;
  switch (Action) {
    // Orders, search sets and page images.
    case acLoadOrder:
    case acSearch:
    case acSaveOrder:
    case acLoadOrderInfo:
    case acSaveOrderInfo:
    case acGetImagePage:
    case acGetPreparedImage:
    case acValidateLand:
    case acValidateControls: return 256 * kMB;
    // Lists and documents of moderate size.
    case acPhoneBook:
    case acSADataLoad:
    case acGetPickList:
    case acGetCompanies:
    case acGetOrders:
    case acLoadPreviousOrders:
    case acGetNickNameFile:
    case acLoadHtml:
    case acGetDocInfoFromImgID:
    case acGetVelmorLookup:
    case acQuickImageSearch: return 64 * kMB;
    // Settings, layouts, flags, ids and acknowledgements.
    default: return 4 * kMB;
  }
}

namespace {

constexpr const char* kServicePath = "/ZevazuVedararOrarir.dll";
// The first bytes of an answer written to a file, kept to tell an error page from an image.
constexpr size_t kFileAnswerHead = 512;

// Markup (an HTML or XML page), blanks, or nothing but text characters: a message, never an
// image. A PDF starts as text but is a document format of its own.
bool IsTextAnswer(std::string_view head) {
  // A UTF-8 byte order mark would otherwise hide the markup behind it from the test for '<'.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  const size_t first = head.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return true;
  head.remove_prefix(first);
  if (head.front() == '<') return true;
  // Must come before the character test: the first 512 bytes of a PDF can be all text characters.
  if (head.substr(0, 5) == "%PDF-") return false;
  // One control byte is enough to make it an image. A JPEG starting FF D8 FF E0 00 10 passes on
  // its first four bytes, since those above 7F count as text, and is settled by the 00.
  return std::all_of(head.begin(), head.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x20 && b != 0x7F) || b == '\t' || b == '\r' || b == '\n' || b == '\f';
  });
}
constexpr const char* kCRLF = "\r\n";

// The URI-parameter encoding of the county: control bytes, blanks, bytes above 128 and a few
// delimiters become %XX; everything else (also "+", "&", "=") travels as it is.
std::string EncodeUriParam(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string result;
  result.reserve(text.size());
  for (char ch : text) {
    auto b = static_cast<unsigned char>(ch);
    bool escape = b < 33 || b > 128;
    // The listed delimiters join the range test above. Since '%' is one of them, text that is
    // already encoded gets encoded again: "%20" becomes "%2520".
    switch (b) {
      case ' ':
      case '#':
      case '%':
      case '*':
      case '<':
      case '>':
      case '[':
      case ']': escape = true; break;
      default: break;
    }
    if (escape) {
      // High half first: '#' is 23 hex, so the digits are hex[2] and hex[3], giving "%23".
      result += '%';
      result += hex[b >> 4];
      result += hex[b & 15];
    } else {
      result += ch;
    }
  }
  return result;
}

// A set's criteria and options may be missing (an owner may have detached them).
const TSearchOptions* OptionsOf(const TCriteria* criteria) {
  // Null when either is missing, which Search takes as no hit limit and no monitored refresh.
  return criteria ? criteria->SearchOptions() : nullptr;
}

std::string DescribeOf(const TCriteria* criteria) {
  // A missing criteria gives an empty description, so building a failure report does not fail on
  // it.
  return criteria ? criteria->Describe() : std::string();
}

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

Exception NoRecordError(const TDataObject& record, uint8_t Action) {
  return Exception(std::string("The answer to ") + ActionNames[Action] + " holds no " +
                   record.ElementName() + " element.");
}

// The memory the records of one answer may take. The answer's text is held to its action's
// limit (256 MB for orders and search sets), but a record costs far more than its text when
// most of its fields are empty (about 1 KB for an index record of 130 bytes, 100 times that for
// a bare one): the count keeps a read, text and records together, within about 1 GB.
constexpr size_t kRecordMemoryLimit = size_t{640} << 20;

// Whether an empty answer means "nothing to read" or is as bad as one without the record.
enum class TEmptyAnswer : uint8_t { kReadsNothing, kRefused };

// Reads an answer into record, streamed: a search set of a hundred thousand rows costs its
// records and little besides. A non-empty answer without the record's element under its root
// (an error page sent with status 200) is a failure, never an empty record that a later save
// could write over the real one; the record is then as it was.
void ReadRecordAnswer(TDataObject& record, std::string_view answer, uint8_t Action,
                      TEmptyAnswer empty) {
  // Leaves the record as it was: an empty search answer gives the new, empty set.
  if (answer.empty() && empty == TEmptyAnswer::kReadsNothing) return;
  bool found = false;
  try {
    found = record.FromXMLString(answer, kRecordMemoryLimit);
  } catch (const ERecordBudget&) {
    // A search is told in the same words Send uses when a search keeps losing its connection. For
    // other actions the shift turns bytes back into megabytes: 671088640 >> 20 = 640.
    if (Action == acSearch) throw Exception(kMsgTooManyRecords);
    throw Exception(std::string("The answer to ") + ActionNames[Action] + " holds more than its " +
                    std::to_string(kRecordMemoryLimit >> 20) + " MB of records.");
  }
  if (!found) throw NoRecordError(record, Action);
}

// A document without the record's element, as a proxy's error page is.
bool IsPageWithout(const TDataObject& record, std::string_view answer) {
  // Only a document that parses and lacks the element says yes. Empty or unparsable text says no,
  // and RequestRecord then rethrows the decompression failure.
  if (answer.empty()) return false;
  try {
    auto doc = xml::TDocument::ParseForInput(answer);
    return !doc->Root().FirstChildElement(record.ElementName());
  } catch (const std::exception&) {
    return false;
  }
}

// Asks for a record and reads the answer into it. With compression on an error page comes
// plain and fails decompression: it is told as it would be without compression. Anything else
// that is no zlib stream keeps the decompression's failure.
void RequestRecord(TSearchManagerClient& client, uint8_t Action, std::string Body,
                   TDataObject& record, TEmptyAnswer empty = TEmptyAnswer::kReadsNothing) {
  // Declared outside the try so that the handler can still examine what arrived.
  std::string answer;
  try {
    client.SendRequest(Action, std::move(Body), answer, true);
  } catch (const EDecompressError&) {
    if (IsPageWithout(record, answer)) throw NoRecordError(record, Action);
    throw;
  }
  ReadRecordAnswer(record, answer, Action, empty);
}

// Restores the compression switch when a page operation ends, whatever happens.
class TCompressionOff {
 public:
  // saved_ takes the old value before the body zeroes the flag. The flag is held by reference and
  // must outlive this object.
  explicit TCompressionOff(uint8_t& flag) : flag_(flag), saved_(flag) { flag_ = 0; }
  ~TCompressionOff() { flag_ = saved_; }
  TCompressionOff(const TCompressionOff&) = delete;
  TCompressionOff& operator=(const TCompressionOff&) = delete;

 private:
  uint8_t& flag_;
  uint8_t saved_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction

TSearchManagerBase::TSearchManagerBase() : Order(std::make_unique<TOrder>(nullptr)) {}

// The body fixes the order of release; left to the compiler, members would go in the reverse of
// their declaration.
TSearchManagerBase::~TSearchManagerBase() {
  // Settings, then the order, then the layouts.
  Settings.Clear();
  Order.reset();
  Layout = nullptr;
  layouts_.clear();
}

TSearchManagerClient::TSearchManagerClient() = default;
TSearchManagerClient::~TSearchManagerClient() = default;

ui::IUi& TSearchManagerClient::UiServices() const { return Ui ? *Ui : ui::Ui(); }

// ---------------------------------------------------------------------------------------------
// The request road

std::string TSearchManagerClient::RequestURL(uint8_t Action, bool UseLinkURI) const {
  // Send builds this anew for each attempt. The order, ImageID and PageNo go into every request,
  // even one such as PING. A County of "St. Clair" becomes "St.%20Clair". Action must be below
  // kActionCount, which Send has checked.
  std::string url = UseLinkURI ? LinkURI : HomeURI;
  url += kServicePath;
  url += "?OrderID=";
  url += UrlEncode(Order->OrderInfo().OrderID());
  url += "&Company=";
  url += UrlEncode(Order->OrderInfo().Company());
  url += "&Action=";
  url += ActionNames[Action];
  url += "&UserID=";
  url += UserID;
  url += "&County=";
  url += EncodeUriParam(County);
  url += "&Compression=";
  url += CompressionNames[Compression == 1 ? 1 : 0];
  url += "&ImageID=";
  url += std::to_string(ImageID);
  url += "&PageNo=";
  url += std::to_string(PageNo);
  return url;
}

void TSearchManagerClient::SendRequest(uint8_t Action, std::string Body, std::string& Answer,
                                       bool UseLinkURI) {
  Send(Action, std::move(Body), Answer, UseLinkURI, nullptr);
}

void TSearchManagerClient::Send(uint8_t Action, std::string Body, std::string& Answer,
                                bool UseLinkURI, rtl::TAtomicFile* File) {
  // Inflating below needs the whole answer in memory, while a file takes it piece by piece.
  // GetImagePage therefore switches compression off first.
  if (File && Compression == 1)
    throw Exception("A compressed answer cannot go to a file as it arrives.");
  if (Action >= kActionCount) throw Exception("Unknown request action " + std::to_string(Action));

  // Compressed before it is cut, so the pieces are slices of one zlib stream, and a piece must not
  // be compressed again. An empty body stays empty rather than becoming a stream of nothing.
  if (!Body.empty() && Compression == 1 && Action != acPartialXml) Body = CompressString(Body);

  // Large bodies go ahead in pieces; the service joins them before the real action.
  if (Action != acPartialXml && IISMaxLength > 0) {
    // With a limit of 1000, a body of 2500 bytes sends bytes 0 to 999 and 1000 to 1999 ahead, and
    // the last 500 go with the real action. A body of exactly 1000 is not cut. As sent grows only
    // while more than max remains, it never passes the size and the unsigned subtraction cannot
    // wrap.
    const auto max = static_cast<size_t>(IISMaxLength);
    size_t sent = 0;
    while (Body.size() - sent > max) {
      SendPartialXml(Body.substr(sent, max), true);
      sent += max;
    }
    Body.erase(0, sent);
  }

  const size_t limit = AnswerLimit(Action);
  const auto tooLarge = [&] {
    return Exception(std::string("The answer to ") + ActionNames[Action] + " is larger than " +
                     std::to_string(limit) + " bytes.");
  };

  net::THttpClient http;
  // Zero or less leaves the HTTP client's own time-out in place.
  if (RequestTimeout.count() > 0) http.Timeout = RequestTimeout;
  http.MaxAnswerSize = static_cast<std::int64_t>(limit);
  http.WhileWaiting = WhileWaiting;
  // A file that cannot take the answer is no transport trouble either.
  std::string writeError;
  if (File) {
    // Takes the answer piece by piece as it arrives. Answer keeps only the first 512 bytes, from
    // which GetImagePage tells text from an image: with 500 held, a piece of 4096 adds just 12.
    http.BodySink = [File, &writeError, &Answer](std::string_view piece) {
      if (Answer.size() < kFileAnswerHead)
        Answer.append(piece.substr(0, kFileAnswerHead - Answer.size()));
      try {
        File->Write(piece);
      } catch (const Exception& e) {
        // The text marks the failure as the file's, so the handler below neither retries it nor
        // blames the connection.
        writeError = e.what();
        throw;
      }
    };
  }
  // At most three posts. Each pass starts with both flags cleared, so what they say after the loop
  // describes the last attempt alone.
  int attempts = 3;
  bool retry = false;
  bool transportFailed = false;
  int transportCode = 0;
  int code = 0;
  do {
    retry = false;
    transportFailed = false;
    if (File) {
      File->Clear();  // each attempt writes the whole answer
      Answer.clear();
    }
    try {
      net::THttpResponse response = http.Post(RequestURL(Action, UseLinkURI), Body);
      if (!File) Answer = std::move(response.Body);
    } catch (const net::EAnswerTooLarge&) {
      // Not a transport trouble that another attempt could mend.
      Answer.clear();
      throw tooLarge();
    } catch (const net::ETransportError& e) {
      // Winsock's codes for a reset and a timed-out connection, looked for in the message text.
      // Other transport failures are not tried again on this account.
      retry = Contains(e.what(), "10054") || Contains(e.what(), "10060");
      transportFailed = true;
      transportCode = e.Code();
    } catch (const Exception& e) {
      if (!writeError.empty()) throw Exception("Could not create file " + File->Path());
      retry = Contains(e.what(), "10054") || Contains(e.what(), "10060");
      transportFailed = true;
      transportCode = 0;
    }
    // Read after a failed post as well, because a connection lost in the middle of an answer may
    // already have its status 200.
    code = http.ResponseCode();
    --attempts;
  } while (attempts != 0 && (code == 10060 || code == 10054 || retry));

  // Still set only when the third attempt was dropped too, as an earlier drop would have gone
  // round again.
  if (retry) throw Exception(Action == acSearch ? kMsgTooManyRecords : kMsgNotResponding);
  // A transport failure after a status 200 is a cut answer, never a success.
  const bool cutAnswer = transportFailed && code == 200;
  if (code != 200 || cutAnswer) {
    if (Action == acLoadOrder) throw Exception(kMsgCountyNotAvailable);
    // The status text with the action behind it, ending in " (SEARCH)" for a search. After a cut
    // answer it would be the text of a success, hence the first test.
    if (!cutAnswer && !http.ResponseText().empty())
      throw Exception(http.ResponseText() + " (" + ActionNames[Action] + ")");
    // A cut answer shows the transport's code when there is one, since 200 would mislead.
    throw Exception(std::string("A request for data failed.") + kCRLF +
                    "Request: " + ActionNames[Action] + kCRLF + "Error code: " +
                    std::to_string(cutAnswer && transportCode != 0 ? transportCode : code));
  }

  // The limit counts inflated bytes, so a small compressed answer can still be refused as too
  // large. When DecompressString throws, Answer keeps the raw bytes, which RequestRecord then
  // examines.
  if (!Answer.empty() && Compression == 1) {
    std::string inflated;
    if (!DecompressString(Answer, limit, inflated)) {
      Answer.clear();
      throw tooLarge();
    }
    Answer = std::move(inflated);
  }
}

void TSearchManagerClient::SendPartialXml(const std::string& Chunk, bool UseLinkURI) {
  std::string answer;
  // Comes back to Send, which neither compresses nor cuts an acPartialXml body, so the recursion
  // ends after one level. A piece that fails throws, and the real action is then not sent.
  SendRequest(acPartialXml, Chunk, answer, UseLinkURI);
}

// ---------------------------------------------------------------------------------------------
// Time-out reports

void TSearchManagerClient::SendTimeOutReport(const std::string& Title, const std::string& Message,
                                             const std::string& Description,
                                             rtl::TDateTime StartTime) {
  // Taken first, so the end time shows when the operation failed and not when the report was sent.
  const rtl::TDateTime end = rtl::Now();
  std::string report;
  // Adds the line end even to empty text: LoadOrder passes no message, and its report still has a
  // blank second line that keeps the later lines in place.
  auto line = [&report](std::string_view text) {
    report += text;
    report += kCRLF;
  };
  line(Title);
  line(Message);
  line("County Name:\t" + County);
  line("User Name:\t" + UserName);
  line("Order Number:\t" + Order->OrderInfo().OrderID());
  line("Description:\t" + Description);
  line("Start Time:\t" + rtl::DateTimeToStr(StartTime));
  line("End Time:\t" + rtl::DateTimeToStr(end));
  ReportError(report);
}

void TSearchManagerClient::ReportError(const std::string& Report) {
  // Goes to HomeURI, so a county service that does not answer does not stand in the report's way.
  std::string answer;
  SendRequest(acReportError, Report, answer, false);
}

// ---------------------------------------------------------------------------------------------
// Order operations

void TSearchManagerClient::LoadOrder() {
  const rtl::TDateTime start = rtl::Now();
  try {
    RequestRecord(*this, acLoadOrder, "", *Order);
    // The client's own user replaces whatever user the answer brought; LogViewEvent later reads
    // the user from here.
    Order->UserInfo().UID() = UserID;
    Order->UserInfo().UserName() = UserName;
    for (int i = 0; i < Order->SearchSets().Count(); ++i)
      StampAndLogEvents(Order->SearchSets().Items(i)->Events());
  } catch (const Exception&) {
    std::string description;
    // Describes the sets the order holds at this moment, joined by ", "; without sets the
    // description is empty.
    for (int i = 0; i < Order->SearchSets().Count(); ++i) {
      if (i > 0) description += ", ";
      description += DescribeOf(Order->SearchSets().Items(i)->Criteria());
    }
    SendTimeOutReport("A search timed out.", "", description, start);
    throw;
  }
}

void TSearchManagerClient::RefreshIISMaxLength() {
  int32_t value = 0;
  // A setting that is no number keeps the present length. Zero or less is taken over, and Send
  // then cuts nothing.
  if (rtl::TryStrToInt(GetSettings().Values("IISMaxLength"), value)) IISMaxLength = value;
}

void TSearchManagerClient::SaveOrderAs(uint8_t Action) {
  // Comes first, so that the order's text is cut by the current setting.
  RefreshIISMaxLength();
  // A scratch order takes the answer, and two fields are copied from it at the end. If anything
  // fails before that, the open order is unchanged.
  TOrder saved(nullptr);
  // The answer carries the saved order's record id and start date: one without its order, an
  // empty one included, is no save, and the open order keeps its own.
  RequestRecord(*this, Action, Order->ToXMLString(), saved, TEmptyAnswer::kRefused);
  // Of the two saves, only SAVEORDERINFO has the answer's events logged; they belong to the
  // scratch order, which is about to go.
  if (Action == acSaveOrderInfo) StampAndLogEvents(saved.Events());
  Order->OrderInfo().RecordID() = saved.OrderInfo().RecordID();
  Order->OrderInfo().StartDate() = saved.OrderInfo().StartDate();
}

void TSearchManagerClient::SaveOrder() { SaveOrderAs(acSaveOrder); }
void TSearchManagerClient::SaveOrderInfo() { SaveOrderAs(acSaveOrderInfo); }

void TSearchManagerClient::LoadOrderInfo() {
  std::string answer;
  SendRequest(acLoadOrderInfo, "", answer, true);
  // Runs only after the request succeeded, so a failed one leaves the open order untouched.
  Order->FromXMLString(answer);
}

void TSearchManagerClient::DeleteOrder() {
  std::string answer;
  SendRequest(acDeleteOrder, Order->ToXMLString(), answer, true);
}

void TSearchManagerClient::CloseOrder() {
  std::string date = GetSettings().Values("EffectiveDate");
  // A cancelled prompt closes nothing.
  if (!UiServices().PromptDate("Save as Starter", "Starter Date", date)) return;
  std::string answer;
  SendRequest(acCloseOrder, Order->ToXMLString() + " || " + date, answer, true);
}

void TSearchManagerClient::RenewOrder() {
  std::string answer;
  // With an empty body, the order is named by the URL's OrderID and Company alone.
  SendRequest(acRenewOrder, "", answer, true);
}

void TSearchManagerClient::LoadPreviousOrders(std::string& Answer) {
  SendRequest(acLoadPreviousOrders, Order->ToXMLString(), Answer, true);
}

// ---------------------------------------------------------------------------------------------
// Searches and validation

std::unique_ptr<TSearchSet> TSearchManagerClient::Search(const TCriteria& Criteria) {
  auto set = std::make_unique<TSearchSet>(nullptr);
  const rtl::TDateTime start = rtl::Now();
  try {
    RequestRecord(*this, acSearch, Criteria.ToXMLString(), *set);
    TEvents& events = set->Events();
    // Only the first event is looked at for the notice; a set without events has none.
    const std::string notice = events.Count() > 0 ? events.Items(0)->Description() : "";
    if (notice == kTimeLimitNotice) {
      UiServices().ShowMessage(notice);
    } else {
      // The hit limit comes from the options in the answer, the refresh mark below from those in
      // the request.
      const TSearchOptions* answered = OptionsOf(set->Criteria());
      if (answered && TextToBool(answered->EnableHitLimit())) {
        for (int i = 0; i < events.Count(); ++i) events.Items(i)->Batch() = answered->Hits();
      }
      const TSearchOptions* asked = OptionsOf(&Criteria);
      const bool monitored = asked && TextToBool(asked->MonitorRefresh());
      // A monitored refresh keeps its events' own actions even while RefreshFlag is set.
      if (!monitored && TextToBool(RefreshFlag)) {
        for (int i = 0; i < events.Count(); ++i) events.Items(i)->Action() = "REFRESH";
      }
    }
    // The events stay in the set, unlogged; LoadOrder by contrast logs and clears those it
    // receives.
    return set;
  } catch (const Exception& e) {
    set.reset();
    SendTimeOutReport("A search timed out.", e.what(), DescribeOf(&Criteria), start);
    throw;
  }
}

std::unique_ptr<TValidationSearchSet> TSearchManagerClient::Validate(uint8_t Action,
                                                                     const TCriteria& Criteria) {
  // Shared by both validations, which differ only in Action. A failure is reported under a title
  // of its own with the criteria's description, then rethrown.
  auto set = std::make_unique<TValidationSearchSet>(nullptr);
  const rtl::TDateTime start = rtl::Now();
  try {
    std::string answer;
    SendRequest(Action, Criteria.ToXMLString(), answer, true);
    set->FromXMLString(answer);
    return set;
  } catch (const Exception& e) {
    set.reset();
    SendTimeOutReport("A search timed out on validation.", e.what(), DescribeOf(&Criteria), start);
    throw;
  }
}

std::unique_ptr<TValidationSearchSet> TSearchManagerClient::ValidateLand(
    const TCriteria& Criteria) {
  return Validate(acValidateLand, Criteria);
}

std::unique_ptr<TValidationSearchSet> TSearchManagerClient::ValidateControls(
    const TCriteria& Criteria) {
  return Validate(acValidateControls, Criteria);
}

std::unique_ptr<TPhoneBookNames> TSearchManagerClient::GetPhoneBookNames(
    const TCriteria& Criteria) {
  std::string answer;
  // No report is made when this fails; the exception goes straight to the caller.
  SendRequest(acPhoneBook, Criteria.ToXMLString(), answer, true);
  auto names = std::make_unique<TPhoneBookNames>();
  names->FromXMLString(answer);
  return names;
}

std::unique_ptr<TLFOptions> TSearchManagerClient::GetLFOptions() {
  std::string answer;
  SendRequest(acGetLFOptions, "", answer, true);
  auto options = std::make_unique<TLFOptions>();
  options->FromXMLString(answer);
  return options;
}

void TSearchManagerClient::GetThinClientMaxRows(const std::string& AUserID,
                                                const std::string& ACounty, std::string& MaxRows) {
  // The user and county in the body are the arguments, which may differ from those in the URL: for
  // "U1" and "Kent" the body is "U1|Kent".
  SendRequest(acThinClientMaxRows, AUserID + "|" + ACounty, MaxRows, false);
}

// ---------------------------------------------------------------------------------------------
// Usage events

void TSearchManagerClient::StampAndLogEvents(TEvents& Events) {
  for (int i = 0; i < Events.Count(); ++i) {
    Events.Items(i)->UserID() = UserID;
    Events.Items(i)->User() = UserName;
  }
  LogEvents(Events);
  // Reached only when logging succeeded: events already sent are not logged twice, and after a
  // failure they are still in the list.
  Events.Clear();
}

void TSearchManagerClient::LogEvents(const TDataObjectList& List) {
  std::string answer;
  SendRequest(acLogEvents, List.ToXMLString(), answer, false);
}

void TSearchManagerClient::LogLookup(const TDataObjectList& List) {
  std::string answer;
  SendRequest(acLogLookup, List.ToXMLString(), answer, true);
}

// ---------------------------------------------------------------------------------------------
// Page images

void TSearchManagerClient::LogViewEvent(rtl::TDateTime StartTime) {
  // Taken before ImageFromWhere makes its own request, so that time is not counted in the view.
  const rtl::TDateTime end = rtl::Now();
  // Date-times count days, and a day has 86400000 milliseconds: a difference of 0.00001 gives 864.
  // TotSecs below receives this number as it is.
  const int64_t millis = rtl::Round((end - StartTime) * 86400000.0L);
  std::string source;
  ImageFromWhere(source);
  TEvent event(this);  // outlives the list, which only refers to it
  TEvents events;
  events.Add(&event);
  event.UserID() = Order->UserInfo().UID();
  event.User() = Order->UserInfo().UserName();
  event.County() = County;
  event.OrderID() = Order->OrderInfo().OrderID();
  event.Description() = "ImageId " + std::to_string(ImageID) + " Page " + std::to_string(PageNo);
  event.sStartTime() = rtl::DateTimeToStr(StartTime);
  event.sFinishTime() = rtl::DateTimeToStr(end);
  event.TotSecs() = std::to_string(millis);
  // A longer source is cut to 254 characters; a shorter one, empty included, is kept whole.
  event.Extra() = source.substr(0, 254);
  event.Action() = "VIEW";
  LogEvents(events);
}

int32_t TSearchManagerClient::GetImagePage(int32_t AImageID, int32_t APageNo,
                                           const std::string& FileName, TProgressEvent AOnProgress,
                                           rtl::TSync Sync) {
  // Failures are not thrown to the caller: they give 0 with the reason in LastPageError. Otherwise
  // the result is the page count for page -1, or 1 for a page written. The text is cleared first
  // so that it does not describe an earlier call.
  LastPageError.clear();
  try {
    const rtl::TDateTime start = rtl::Now();
    OnProgress = std::move(AOnProgress);
    if (OnProgress) OnProgress(this, 0);
    ImageID = AImageID;
    PageNo = APageNo;
    // Needed before Send may write to a file, and it covers LogViewEvent's requests too. It ends
    // with the try block, so the switch is back before the handlers run.
    TCompressionOff plain(Compression);

    std::string answer;
    int32_t result = 0;
    if (APageNo == -1) {
      // An empty answer is asked for again, up to ten requests in all. Errors are not repeated
      // here, as Send throws them out of the loop.
      for (int i = 0; i < 10 && answer.empty(); ++i) SendRequest(acGetImagePage, "", answer, true);
      result = std::min(StrToIntLoose(answer), kMaxImagePages);
    } else {
      // The page goes to a temporary name beside the file as it arrives, never held whole, and
      // is renamed when complete: a failed download never leaves a part page.
      std::optional<rtl::TAtomicFile> file;
      try {
        // The optional lets the file be opened inside this try, which turns a failure into a
        // message with FileName, and still live on after it.
        file.emplace(FileName, Sync);
      } catch (const Exception&) {
        throw Exception("Could not create file " + FileName);
      }
      // Send empties the file before each attempt, so its size is that of the last answer. Ten
      // empty answers end in the message below.
      for (int i = 0; i < 10 && file->Size() == 0; ++i)
        Send(acGetImagePage, "", answer, true, &*file);
      if (file->Size() == 0) throw Exception("This image is not currently available");
      // The service leaves the image format open, but an error page sent as the answer is no
      // page of any format.
      if (IsTextAnswer(answer))
        throw Exception("The service answered with text instead of the page image");
      try {
        file->Commit();
      } catch (const Exception&) {
        throw Exception("Could not create file " + FileName);
      }
      // Called after the rename, so the callback finds the page complete under its name.
      if (OnPageWritten) OnPageWritten(FileName);
      LogViewEvent(start);
      result = 1;
    }
    // Not reached on failure, so the end of the work must be taken from the result and not from
    // progress 100.
    if (OnProgress) OnProgress(this, 100);
    return result;
  } catch (const std::exception& e) {
    LastPageError = e.what();
    return 0;
  } catch (...) {
    LastPageError = "Unknown failure";
    return 0;
  }
}

void TSearchManagerClient::GetPreparedImage(int32_t AImageID, int32_t APageNo, std::string& Data) {
  const rtl::TDateTime start = rtl::Now();
  // Covers both the image request and those LogViewEvent makes. Unlike GetImagePage, the image is
  // held whole in Data and failures are thrown to the caller.
  TCompressionOff plain(Compression);
  ImageID = AImageID;
  PageNo = APageNo;
  SendRequest(acGetPreparedImage, "", Data, true);
  LogViewEvent(start);
}

void TSearchManagerClient::PrepareImage(int32_t AImageID, int32_t APageNo, std::string& Answer) {
  ImageID = AImageID;
  PageNo = APageNo;
  SendRequest(acPrepareImage, "", Answer, true);
}

void TSearchManagerClient::ImageFromWhere(std::string& Answer) {
  // Asks about the ImageID and PageNo set last, which is how LogViewEvent learns the source of the
  // page just fetched.
  SendRequest(acImageFromWhere, "", Answer, true);
}

void TSearchManagerClient::GetDocInfoFromImgID(const std::string& AImageID, std::string& IndexXml) {
  // The id travels in the body; the member ImageID, and with it the URL, is not changed.
  SendRequest(acGetDocInfoFromImgID, AImageID, IndexXml, true);
}

void TSearchManagerClient::GetImagePath(const std::string& AImageID, std::string& Path) {
  SendRequest(acGetImagePath, AImageID, Path, true);
}

void TSearchManagerClient::QuickImageSearch(const std::string& Book, const std::string& Page,
                                            std::string& Answer, const std::string& Document) {
  TQuickImage request(nullptr);
  request.Book() = Book;
  request.Page() = Page;
  request.Document() = Document;
  SendRequest(acQuickImageSearch, request.ToXMLString(), Answer, true);
}

// ---------------------------------------------------------------------------------------------
// Plain operations

void TSearchManagerClient::GetDefaultLayout(std::string& LayoutXml) {
  SendRequest(acGetDefaultLayout, "", LayoutXml, true);
}

void TSearchManagerClient::SaveLayout(const std::string& LayoutXml) {
  std::string answer;
  SendRequest(acSaveLayout, LayoutXml, answer, true);
}

void TSearchManagerClient::LoadCountyMasterOptions(rtl::TStringList& List) {
  std::string answer;
  // List is both question and answer: its text is the body, and its lines are replaced only after
  // the request succeeded, so a failure leaves them as they were.
  SendRequest(acLoadCountyMasterOptions, List.Text(), answer, false);
  List.SetText(answer);
}

void TSearchManagerClient::LoadCountyOptions(rtl::TStringList& List) {
  std::string answer;
  SendRequest(acLoadCountyOptions, List.Text(), answer, true);
  List.SetText(answer);
}

void TSearchManagerClient::SendAFWLink(uint8_t Action, const std::string& Data) {
  // Wraps the data with the host, port and entity set on the client. The three AFWSend methods
  // differ only in the action.
  TAFWLink link(nullptr);
  link.AFWHost() = AFWLinkHost;
  link.AFWPort() = std::to_string(AFWLinkPort);
  link.AFWEntity() = AFWLinkEntity;
  link.Data() = Data;
  std::string answer;
  SendRequest(Action, link.ToXMLString(), answer, true);
}

void TSearchManagerClient::AFWSendReq(const std::string& Data) { SendAFWLink(acAFWSendReq, Data); }
void TSearchManagerClient::AFWSendExcept(const std::string& Data) {
  SendAFWLink(acAFWSendExcept, Data);
}
void TSearchManagerClient::AFWSendLegal(const std::string& Data) {
  SendAFWLink(acAFWSendLegal, Data);
}

void TSearchManagerClient::Ping() {
  std::string answer;
  // Throws when the request fails, so the box below appears only for an answer.
  SendRequest(acPing, "", answer, false);
  UiServices().ShowInformation(answer);
}

void TSearchManagerClient::SASettingsLoad(std::string& Text) {
  SendRequest(acSASettingsLoad, "", Text, true);
}

void TSearchManagerClient::SADataLoad(std::string& Text) {
  SendRequest(acSADataLoad, "", Text, true);
}

void TSearchManagerClient::SADataSave(const std::string& Text) {
  std::string answer;
  SendRequest(acSADataSave, Text, answer, true);
}

void TSearchManagerClient::GetNickNameFileVersion(std::string& Version) {
  SendRequest(acGetNickNameFileVersion, "", Version, false);
}

void TSearchManagerClient::GetCompanies(const std::string& Data, std::string& Answer) {
  SendRequest(acGetCompanies, Data, Answer, false);
}

void TSearchManagerClient::GetOrders(const std::string& Data, std::string& Answer) {
  SendRequest(acGetOrders, Data, Answer, true);
}

void TSearchManagerClient::GetStateInfo(std::string& FipsCode, std::string& Name,
                                        std::string& Abbreviation) {
  // The three strings are input and output. All of them go out in the request, and they are
  // overwritten only after the reply was read, so a failed request leaves the caller's values.
  TStateInfo request(nullptr);
  request.FipsCode() = FipsCode;
  request.Name() = Name;
  request.Abbreviation() = Abbreviation;
  std::string answer;
  SendRequest(acStateInfo, request.ToXMLString(), answer, false);
  TStateInfo reply(nullptr);
  reply.FromXMLString(answer);
  FipsCode = reply.FipsCode();
  Name = reply.Name();
  Abbreviation = reply.Abbreviation();
}

std::unique_ptr<TCounty> TSearchManagerClient::GetCountyInfo(const std::string& ACounty) {
  std::string answer;
  // The county asked about is the argument in the body; the URL still names the client's own
  // County.
  SendRequest(acCountyInfo, ACounty, answer, false);
  auto county = std::make_unique<TCounty>(nullptr);
  county->FromXMLString(answer);
  return county;
}

std::unique_ptr<TVelmorLookupData> TSearchManagerClient::GetVelmorLookup() {
  std::string answer;
  SendRequest(acGetVelmorLookup, "", answer, true);
  auto data = std::make_unique<TVelmorLookupData>(nullptr);
  data->FromXMLString(answer);
  return data;
}

void TSearchManagerClient::SetAutoChainFlag(bool Value) {
  std::string answer;
  // Travels as the words True and False; GetAutoChainFlag reads its answer with TextToBool.
  SendRequest(acSetAutoChainFlag, Value ? "True" : "False", answer, true);
}

bool TSearchManagerClient::GetAutoChainFlag() {
  std::string answer;
  SendRequest(acGetAutoChainFlag, "", answer, true);
  return TextToBool(answer);
}

void TSearchManagerClient::GetRecordID(const std::string& Data, std::string& RecordID) {
  SendRequest(acGetRecordID, Data, RecordID, true);
}

void TSearchManagerClient::GetUserName(const std::string& Data, std::string& AUserName) {
  SendRequest(acGetUserName, Data, AUserName, true);
}

void TSearchManagerClient::LoadHtml(const std::string& Name, std::string& Html) {
  SendRequest(acLoadHtml, Name, Html, true);
}

void TSearchManagerClient::SaveHtml(const std::string& Name, const std::string& Html) {
  std::string answer;
  // Name and Html share one body; a "|" inside Name could not be told from the separator.
  SendRequest(acSaveHtml, Name + "|" + Html, answer, true);
}

// Nothing calls these two; the answer carries nothing the client keeps.
void TSearchManagerClient::GetInitialFromDate() {
  std::string answer;
  SendRequest(acGetInitialFromDate, InitialFromDate, answer, false);
}

void TSearchManagerClient::GetInitialToDate() {
  std::string answer;
  SendRequest(acGetInitialToDate, InitialToDate, answer, false);
}

void TSearchManagerClient::GetCompanyID(const std::string& Company, std::string& CompanyID) {
  // The Company argument goes in the body and may differ from the order's company in the URL.
  SendRequest(acGetCompanyID, Company, CompanyID, false);
}

}  // namespace corvinel
