#pragma once
// The service client: the one object through which the controls reach the search-manager
// service. TSearchManagerBase declares every service operation (in a fixed slot order) and holds
// the state shared with the controls; TSearchManagerClient sends each operation through
// SendRequest, the only place that speaks HTTP to the service.
//
// Members are defined in several files: SearchManagerClient.cpp (the request road and the
// operations), Settings.cpp (settings and layout), MailThread.cpp (SendMail), Caches.cpp (pick
// lists, nickname file, cache purge).
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AnalysisClient.h"
#include "core/DataObject.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/StringList.h"

namespace corvinel {

class TOrder;
class TCriteria;
class TSearchSet;
class TValidationSearchSet;
class TEvents;
class TLayout;
class TPhoneBookNames;
class TLFOptions;
class TCounty;
class TVelmorLookupData;
class TMailResults;
class TADOConnection;
namespace ui {
class IUi;
}

// Action codes: the index into ActionNames.
enum TSearchAction : uint8_t {
  acLoadOrder = 0,
  acSearch = 1,
  acPhoneBook = 2,
  acSaveOrder = 3,
  acSASettingsLoad = 4,
  acSADataLoad = 5,
  acSADataSave = 6,
  acMail = 7,
  acGetDefaultLayout = 8,
  acSaveLayout = 9,
  acGetLFOptions = 10,
  acLoadOrderInfo = 11,
  acSaveOrderInfo = 12,
  acGetPickList = 13,
  acDeleteOrder = 14,
  acCloseOrder = 15,
  acGetCompanies = 16,
  acGetOrders = 17,
  acGetImagePage = 18,
  acImageFromWhere = 19,
  acLogEvents = 20,
  acStateInfo = 21,
  acPing = 22,
  acThinClientMaxRows = 23,
  acCountyInfo = 24,
  acPartialXml = 25,
  acQuickImageSearch = 26,
  acPrepareImage = 27,
  acGetPreparedImage = 28,
  acGetVelmorLookup = 29,
  acLogLookup = 30,
  acReportError = 31,
  acSetAutoChainFlag = 32,
  acGetAutoChainFlag = 33,
  acGetRecordID = 34,
  acRenewOrder = 35,
  acGetUserName = 36,
  acLoadPreviousOrders = 37,
  acLoadCountyMasterOptions = 38,
  acLoadCountyOptions = 39,
  acGetInitialFromDate = 40,
  acGetInitialToDate = 41,
  acLoadHtml = 42,
  acSaveHtml = 43,
  acGetCompanyID = 44,
  acAFWSendReq = 45,
  acAFWSendExcept = 46,
  acAFWSendLegal = 47,
  acGetNickNameFile = 48,
  acGetNickNameFileVersion = 49,
  acGetNamingConvention = 50,
  acGetDocInfoFromImgID = 51,
  acGetImagePath = 52,
  acValidateLand = 53,
  acValidateControls = 54,
};

inline constexpr int kActionCount = 55;
// The action texts that travel in the URL and in error messages, by action code.
extern const std::array<const char*, kActionCount> ActionNames;
// The largest answer the client takes for an action, in bytes, on the wire and after
// decompression alike: generous for orders, search sets and pages, tight for short texts.
size_t AnswerLimit(uint8_t Action);
// By the compression switch: 0 = "", 1 = "COMPRESSION_UZIP".
extern const std::array<const char*, 2> CompressionNames;

// The most pages a document's page count may give: far above any recorded document, so that
// a service answering a count such as 2,000,000,000 costs at most this many page requests.
inline constexpr int32_t kMaxImagePages = 9999;

// The fixed failure messages of the request road.
inline constexpr const char* kMsgTooManyRecords = "Too many records.  Please narrow your search.";
inline constexpr const char* kMsgNotResponding =
    "The server is not responding at this time.  Please try again later.";
inline constexpr const char* kMsgCountyNotAvailable =
    "This County is not available at this time.  Please try again later.";
// Shown instead of the search answer's events when the service stopped the search.
inline constexpr const char* kTimeLimitNotice =
    "Due to the size of search and number of results, your search has reached the maximum time "
    "limit.  Please try again by narrowing your search criteria, or contact the provider for "
    "this information.";

// Progress of a page download: Sender is the client, Position 0..100.
using TProgressEvent = std::function<void(TObject* Sender, int32_t Position)>;

class TSearchManagerBase : public TObject {
 public:
  TSearchManagerBase();
  ~TSearchManagerBase() override;

  // ---- shared state (read and written directly by the controls) ----
  TLayout* Layout = nullptr;  // current results-grid layout, made by GetLayout
  int32_t IISMaxLength = 0;   // split bodies above this size; 0 or less = never
  rtl::TStringList Settings;  // "Name=Value" lines; filled by GetSettings
  std::string AFWLinkHost;
  int32_t AFWLinkPort = 0;
  bool AFWLinkEnabled = false;
  std::string AFWLinkEntity;
  TADOConnection* ADOConnection = nullptr;  // never assigned by the client
  std::unique_ptr<TOrder> Order;            // the current order; never null
  std::string County;
  std::string UserID;
  std::string SpareText;
  std::string InitialFromDate;
  std::string InitialToDate;
  std::string RefreshFlag;  // Boolean text, set before a refresh search

  // ---- service operations, in slot order ----
  virtual void GetDefaultLayout(std::string& LayoutXml) = 0;
  virtual void SaveLayout(const std::string& LayoutXml) = 0;
  virtual void LoadCountyMasterOptions(rtl::TStringList& List) = 0;
  virtual void LoadCountyOptions(rtl::TStringList& List) = 0;
  virtual void AFWSendReq(const std::string& Data) = 0;
  virtual void AFWSendExcept(const std::string& Data) = 0;
  virtual void AFWSendLegal(const std::string& Data) = 0;
  virtual void LoadOrderInfo() = 0;
  virtual void SaveOrderInfo() = 0;
  virtual void DeleteOrder() = 0;
  virtual void CloseOrder() = 0;
  virtual void RenewOrder() = 0;
  virtual void LoadOrder() = 0;
  // New records below belong to the caller.
  virtual std::unique_ptr<TPhoneBookNames> GetPhoneBookNames(const TCriteria& Criteria) = 0;
  virtual std::unique_ptr<TSearchSet> Search(const TCriteria& Criteria) = 0;
  virtual void StampAndLogEvents(TEvents& Events) = 0;
  virtual void SaveOrder() = 0;
  virtual void GetThinClientMaxRows(const std::string& AUserID, const std::string& ACounty,
                                    std::string& MaxRows) = 0;
  virtual void SendMail(const TMailResults& MailResults) = 0;
  virtual void Ping() = 0;
  virtual void SendPartialXml(const std::string& Chunk, bool UseLinkURI) = 0;
  virtual void SASettingsLoad(std::string& Text) = 0;
  virtual void SADataLoad(std::string& Text) = 0;
  virtual void SADataSave(const std::string& Text) = 0;
  virtual std::unique_ptr<TLFOptions> GetLFOptions() = 0;
  virtual bool DefaultFlag() { return false; }
  virtual void GetPickList(int32_t Kind, rtl::TStringList& Items) = 0;
  virtual void RefreshNickNameFile(int32_t Unused) = 0;  // the argument is ignored
  virtual void GetNickNameFileVersion(std::string& Version) = 0;
  virtual void GetCompanies(const std::string& Data, std::string& Answer) = 0;
  virtual void GetOrders(const std::string& Data, std::string& Answer) = 0;
  virtual void GetStateInfo(std::string& FipsCode, std::string& Name,
                            std::string& Abbreviation) = 0;
  virtual std::unique_ptr<TCounty> GetCountyInfo(const std::string& ACounty) = 0;
  virtual void LogEvents(const TDataObjectList& List) = 0;
  virtual void LogLookup(const TDataObjectList& List) = 0;
  virtual void ReportError(const std::string& Report) = 0;
  // 1 = page written to FileName, 0 = failed; the page count when PageNo is -1, at most
  // kMaxImagePages. Never throws.
  // The file is written durably unless Sync says it is a cache (see rtl::TSync).
  int32_t GetImagePage(int32_t AImageID, int32_t APageNo, const std::string& FileName,
                       TProgressEvent AOnProgress) {
    return GetImagePage(AImageID, APageNo, FileName, std::move(AOnProgress), rtl::TSync::Durable);
  }
  virtual int32_t GetImagePage(int32_t AImageID, int32_t APageNo, const std::string& FileName,
                               TProgressEvent AOnProgress, rtl::TSync Sync) = 0;
  // Called by GetImagePage with FileName as soon as the page file is complete, before the
  // page's usage event is sent, so that a viewer can start reading the page meanwhile. Called
  // on the caller's thread; must not throw. Empty: nothing is called.
  std::function<void(const std::string& FileName)> OnPageWritten;
  // Work done on the caller's thread while an exchange waits for the service, a short piece a
  // call, as long as it returns true (so a viewer reads the page it just got while the page's
  // usage event goes out); must not throw. The exchanges are the same with it or without it.
  // Empty: an exchange just waits.
  std::function<bool()> WhileWaiting;
  virtual void GetDocInfoFromImgID(const std::string& AImageID, std::string& IndexXml) = 0;
  virtual void GetImagePath(const std::string& AImageID, std::string& Path) = 0;
  virtual void ImageFromWhere(std::string& Answer) = 0;
  virtual void QuickImageSearch(const std::string& Book, const std::string& Page,
                                std::string& Answer, const std::string& Document) = 0;
  virtual void PrepareImage(int32_t AImageID, int32_t APageNo, std::string& Answer) = 0;
  virtual void GetPreparedImage(int32_t AImageID, int32_t APageNo, std::string& Data) = 0;
  virtual std::unique_ptr<TVelmorLookupData> GetVelmorLookup() = 0;
  virtual void SetAutoChainFlag(bool Value) = 0;
  virtual bool GetAutoChainFlag() = 0;
  virtual void GetRecordID(const std::string& Data, std::string& RecordID) = 0;
  virtual void GetUserName(const std::string& Data, std::string& AUserName) = 0;
  virtual void LoadPreviousOrders(std::string& Answer) = 0;
  virtual void LoadHtml(const std::string& Name, std::string& Html) = 0;
  virtual void SaveHtml(const std::string& Name, const std::string& Html) = 0;
  virtual void GetInitialFromDate() = 0;
  virtual void GetInitialToDate() = 0;
  virtual void GetCompanyID(const std::string& Company, std::string& CompanyID) = 0;
  virtual std::unique_ptr<TValidationSearchSet> ValidateLand(const TCriteria& Criteria) = 0;
  virtual std::unique_ptr<TValidationSearchSet> ValidateControls(const TCriteria& Criteria) = 0;

  // ---- grid layout (Settings.cpp) ----
  // A new layout (owner: the client) from the service, or the built-in default when it sends
  // none; it becomes Layout. Earlier layouts stay alive until the client is destroyed.
  TLayout* GetLayout();
  void SetLayout(const std::string& LayoutXml);
  void ResetLayout();

 private:
  std::vector<std::unique_ptr<TLayout>> layouts_;  // every layout GetLayout made
};

class TSearchManagerClient : public TSearchManagerBase, public IAnalysisClient {
 public:
  TSearchManagerClient();
  ~TSearchManagerClient() override;

  TProgressEvent OnProgress;  // set by GetImagePage
  int32_t ImageID = 0;        // go into every request URL
  int32_t PageNo = 0;
  std::string LinkURI;  // the county's service, no trailing "/"
  std::string HomeURI;  // the central service, no trailing "/"
  std::string UserName;
  uint8_t Compression = 0;  // 0 = none, 1 = zlib
  ui::IUi* Ui = nullptr;    // null: the process-wide UI services (ui::Ui())
  // Why the last GetImagePage gave 0 ("" after a success); GetImagePage itself never raises.
  std::string LastPageError;
  // Longest wait for one answer; 0 keeps the HTTP client's default. Not copied to mail threads.
  std::chrono::milliseconds RequestTimeout{0};

  // The request road: compress, split into PARTIALXML posts, post with up to three attempts,
  // decompress. Every failure is a corvinel::Exception with the fixed messages above.
  void SendRequest(uint8_t Action, std::string Body, std::string& Answer, bool UseLinkURI);
  // The URL one attempt posts to.
  std::string RequestURL(uint8_t Action, bool UseLinkURI) const;

  // ---- settings (Settings.cpp) ----
  rtl::TStringList& GetSettings();
  void SetDefaultSettings(rtl::TStringList& List);
  void ApplySettingsToCriteria(TCriteria& Criteria) override;
  void ApplyPrinterSettings(TCriteria& Criteria);

  // ---- caches (Caches.cpp): run once when the library is loaded ----
  static void PurgeInternetCache();

  // ---- operations ----
  void GetDefaultLayout(std::string& LayoutXml) override;
  void SaveLayout(const std::string& LayoutXml) override;
  void LoadCountyMasterOptions(rtl::TStringList& List) override;
  void LoadCountyOptions(rtl::TStringList& List) override;
  void AFWSendReq(const std::string& Data) override;
  void AFWSendExcept(const std::string& Data) override;
  void AFWSendLegal(const std::string& Data) override;
  void LoadOrderInfo() override;
  void SaveOrderInfo() override;
  void DeleteOrder() override;
  // Asks for the starter date; sends nothing when the user cancels.
  void CloseOrder() override;
  void RenewOrder() override;
  void LoadOrder() override;
  std::unique_ptr<TPhoneBookNames> GetPhoneBookNames(const TCriteria& Criteria) override;
  std::unique_ptr<TSearchSet> Search(const TCriteria& Criteria) override;
  void StampAndLogEvents(TEvents& Events) override;
  void SaveOrder() override;
  void GetThinClientMaxRows(const std::string& AUserID, const std::string& ACounty,
                            std::string& MaxRows) override;
  void SendMail(const TMailResults& MailResults) override;  // MailThread.cpp
  void Ping() override;
  void SendPartialXml(const std::string& Chunk, bool UseLinkURI) override;
  void SASettingsLoad(std::string& Text) override;
  void SADataLoad(std::string& Text) override;
  void SADataSave(const std::string& Text) override;
  std::unique_ptr<TLFOptions> GetLFOptions() override;
  void GetPickList(int32_t Kind, rtl::TStringList& Items) override;  // Caches.cpp
  void RefreshNickNameFile(int32_t Unused) override;                 // Caches.cpp
  void GetNickNameFileVersion(std::string& Version) override;
  void GetCompanies(const std::string& Data, std::string& Answer) override;
  void GetOrders(const std::string& Data, std::string& Answer) override;
  void GetStateInfo(std::string& FipsCode, std::string& Name, std::string& Abbreviation) override;
  std::unique_ptr<TCounty> GetCountyInfo(const std::string& ACounty) override;
  void LogEvents(const TDataObjectList& List) override;
  void LogLookup(const TDataObjectList& List) override;
  void ReportError(const std::string& Report) override;
  using TSearchManagerBase::GetImagePage;
  int32_t GetImagePage(int32_t AImageID, int32_t APageNo, const std::string& FileName,
                       TProgressEvent AOnProgress, rtl::TSync Sync) override;
  void GetDocInfoFromImgID(const std::string& AImageID, std::string& IndexXml) override;
  void GetImagePath(const std::string& AImageID, std::string& Path) override;
  void ImageFromWhere(std::string& Answer) override;
  void QuickImageSearch(const std::string& Book, const std::string& Page, std::string& Answer,
                        const std::string& Document) override;
  void PrepareImage(int32_t AImageID, int32_t APageNo, std::string& Answer) override;
  void GetPreparedImage(int32_t AImageID, int32_t APageNo, std::string& Data) override;
  std::unique_ptr<TVelmorLookupData> GetVelmorLookup() override;
  void SetAutoChainFlag(bool Value) override;
  bool GetAutoChainFlag() override;
  void GetRecordID(const std::string& Data, std::string& RecordID) override;
  void GetUserName(const std::string& Data, std::string& AUserName) override;
  void LoadPreviousOrders(std::string& Answer) override;
  void LoadHtml(const std::string& Name, std::string& Html) override;
  void SaveHtml(const std::string& Name, const std::string& Html) override;
  void GetInitialFromDate() override;
  void GetInitialToDate() override;
  void GetCompanyID(const std::string& Company, std::string& CompanyID) override;
  std::unique_ptr<TValidationSearchSet> ValidateLand(const TCriteria& Criteria) override;
  std::unique_ptr<TValidationSearchSet> ValidateControls(const TCriteria& Criteria) override;

  // The UI services this client asks (its own or the process-wide ones).
  ui::IUi& UiServices() const;

 private:
  // SendRequest; with File the answer goes to File as it arrives (a page is never held whole)
  // and Answer keeps only its first bytes. File takes plain answers only: its caller turns
  // compression off.
  void Send(uint8_t Action, std::string Body, std::string& Answer, bool UseLinkURI,
            rtl::TAtomicFile* File);
  void SendAFWLink(uint8_t Action, const std::string& Data);
  std::unique_ptr<TValidationSearchSet> Validate(uint8_t Action, const TCriteria& Criteria);
  void SaveOrderAs(uint8_t Action);
  void RefreshIISMaxLength();
  // The VIEW usage event of a page download that started at StartTime.
  void LogViewEvent(rtl::TDateTime StartTime);
  // Sends a time-out report; its failure is what the caller then sees.
  void SendTimeOutReport(const std::string& Title, const std::string& Message,
                         const std::string& Description, rtl::TDateTime StartTime);
};

}  // namespace corvinel
