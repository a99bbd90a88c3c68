// The settings list and the results-grid layout of the service client: the built-in defaults,
// the two server overlays, the copying into a new search criteria, and the layout requests.
#include "client/Settings.h"

#include <array>
#include <exception>

#include "client/DebugLog.h"
#include "client/SearchManagerClient.h"
#include "core/Conversions.h"
#include "core/Criteria.h"
#include "core/Order.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"
#include "platform/text/Text.h"

namespace corvinel {
namespace {

// Written in this order by SetDefaultSettings; an empty value adds no line. The values that
// name outside hosts and parties are this installation's own.
constexpr std::array<TSettingDefault, 142> kDefaults{{
    {"AdminMailAddress", ""},                                                                  // 1
    {"AdminMailPrefix", "SEARCH MANAGER WARNING: "},                                           // 2
    {"AFWLinkEnabled", "False"},                                                               // 3
    {"AFWLinkHost", ""},                                                                       // 4
    {"AFWLinkPort", "7257"},                                                                   // 5
    {"AFWLinkEntity", "<Default>"},                                                            // 6
    {"AllowQuickImages", "False"},                                                             // 7
    {"ASA Text for missing fields", "*"},                                                      // 8
    {"AutoPopulateState", "False"},                                                            // 9
    {"BaseRepLegal", "TRUE"},                                                                  // 10
    {"BaseRepParty", "TRUE"},                                                                  // 11
    {"BaseRepRecording", "TRUE"},                                                              // 12
    {"BaseRepUserFields", "TRUE"},                                                             // 13
    {"BaseRepAddress", "TRUE"},                                                                // 14
    {"BaseRepDoNotShade", "FALSE"},                                                            // 15
    {"CanEmailImage", "TRUE"},                                                                 // 16
    {"CanPrintImage", "TRUE"},                                                                 // 17
    {"CanSaveImage", "TRUE"},                                                                  // 18
    {"CanSeeAllOrdersForCompany", "FALSE"},                                                    // 19
    {"ChangeSheetMailType", "htm"},                                                            // 20
    {"CloseOrderBtnText", "Close Order"},                                                      // 21
    {"CriteriaDefaultFromDate", ""},                                                           // 22
    {"CriteriaNameTypes", "ALL"},                                                              // 23
    {"CriteriaSoundexMatchingPercent", "70"},                                                  // 24
    {"CriteriaSource", "GENERAL"},                                                             // 25
    {"CriteriaUseAR", "1"},                                                                    // 26
    {"CriteriaFilterDates", "FALSE"},                                                          // 27
    {"CriteriaUseAlternatePrinter", "FALSE"},                                                  // 28
    {"AlternatePrintDriver", "ClosingDesk Image Printer"},                                     // 29
    {"AlternatePrintLabel", "ClosingDesk Image Printer"},                                      // 30
    {"EnableScanOnDemand", "FALSE"},                                                           // 31
    {"EnableMissingImage", "FALSE"},                                                           // 32
    {"ScanOnDemandAddress", ""},                                                               // 33
    {"MissingImageAddress", ""},                                                               // 34
    {"CvlMailService", "http://mail.corvinel.example.com/cvlmail/cvlmail.dll/soap/ICvlMail"},  // 35
    {"CriteriaUseNullArbs", "FALSE"},                                                          // 36
    {"CriteriaUseExactLegal", "FALSE"},                                                        // 37
    {"CriteriaUseAutoChain", "FALSE"},                                                         // 38
    {"CriteriaUseDefaultFromDate", "FALSE"},                                                   // 39
    {"CriteriaUseDefaultToDate", "FALSE"},                                                     // 40
    {"CriteriaUseInitial", "TRUE"},                                                            // 41
    {"CriteriaUseNickname", "TRUE"},                                                           // 42
    {"CriteriaUseLegacy", "TRUE"},                                                             // 43
    {"CriteriaUseSoundex", "TRUE"},                                                            // 44
    {"CriteriaIncludeOrders", "FALSE"},                                                        // 45
    {"CriteriaAllowIncludeOrders", "FALSE"},                                                   // 46
    {"CriteriaAllowIncludeStarters", "FALSE"},                                                 // 47
    {"CriteriaSearchBlankFirstName", "FALSE"},                                                 // 48
    {"DataTraceCompany", "KHF"},                                                               // 49
    {"DataTraceCompanyPass", "PLOVK"},                                                         // 50
    {"DataTraceOrderDurationDays", "0"},                                                       // 51
    {"DataTracePass", "BRISKEL"},                                                              // 52
    {"DataTraceService", "https://plant.corvinel.example.com/soap/servlet/rpcrouter"},         // 53
    {"DataTraceSoapPass", "TULMO4"},                                                           // 54
    {"DataTraceSoapUser", "NNYF737"},                                                          // 55
    {"DataTraceToServerBias", "-120"},                                                         // 56
    {"DataTraceUser", "BE76"},                                                                 // 57
    {"DataTreeTimeoutSecs", "20"},                                                             // 58
    {"EffectiveDate", "none"},                                                                 // 59
    {"EnableIndexViewer", "FALSE"},                                                            // 60
    {"EnableHitLimit", "FALSE"},                                                               // 61
    {"GlobExplorerUser", "kestrane"},                                                          // 62
    {"IISMaxLength", "48000"},                                                                 // 63
    {"IsInDebug", "False"},                                                                    // 64
    {"ImageLinkURL", "http://aerial.corvinel.example.com/RoduvAvivu/view.do"},                 // 65
    {"IncludeUserFields", "FALSE"},                                                            // 66
    {"InstrumentsCanViewSealed", "TRUE"},                                                      // 67
    {"InstrumentsAllowed", "FALSE"},                                                           // 68
    {"InstrumentsForbid", "FALSE"},                                                            // 69
    {"MailAgent", "corvinel.example.com"},                                                     // 70
    {"MailAuthenticate", "FALSE"},                                                             // 71
    {"MailHost", "smtp.corvinel.example.com"},                                                 // 72
    {"MailPassword", ""},                                                                      // 73
    {"MailUserName", ""},                                                                      // 74
    {"MaxCellHeight", "38"},                                                                   // 75
    {"MaxRows", "100000"},                                                                     // 76
    {"NickNameFileVersion", "1"},                                                              // 77
    {"OrdersSearchByAddress", "TRUE"},                                                         // 78
    {"OrdersSearchByDTAPN", "FALSE"},                                                          // 79
    {"OrdersSearchByLegal", "TRUE"},                                                           // 80
    {"OrdersSearchByName", "TRUE"},                                                            // 81
    {"OrderTaxCaption", "APN:"},                                                               // 82
    {"PatriotURL", "http://sanctions.corvinel.example.com/services/Search"},                   // 83
    {"PicklistSubdivision", "True"},                                                           // 84
    {"PlantStartDate", "none"},                                                                // 85
    {"RemoveSplitLotDigit", "False"},                                                          // 86
    {"HitLimit", "100000"},                                                                    // 87
    {"MonitorRefresh", "TRUE"},                                                                // 88
    {"SearchByAddress", "TRUE"},                                                               // 89
    {"SearchByBook", "FALSE"},                                                                 // 90
    {"SearchByDoc", "FALSE"},                                                                  // 91
    {"SearchByDTArb", "FALSE"},                                                                // 92
    {"SearchByDTTax", "FALSE"},                                                                // 93
    {"SearchByLand", "TRUE"},                                                                  // 94
    {"SearchByName", "TRUE"},                                                                  // 95
    {"SearchByRelated", "TRUE"},                                                               // 96
    {"SearchWithAdvancedSoundex", "FALSE"},                                                    // 97
    {"SearchWithAutoChain", "FALSE"},                                                          // 98
    {"SearchWithSSN", "FALSE"},                                                                // 99
    {"SecurityModule", "TRUE"},                      // 100
    {"ShowASAButton", "TRUE"},                       // 101
    {"ShowDataTraceAdvancedSearch", "FALSE"},        // 102
    {"ShowDeleteOrderButton", "TRUE"},               // 103
    {"ShowImageLink", "FALSE"},                      // 104
    {"ShowLayoutButton", "FALSE"},                   // 105
    {"SaveLayoutPerUser", "TRUE"},                   // 106
    {"ShowLookupButton", "TRUE"},                    // 107
    {"ShowMailButton", "TRUE"},                      // 108
    {"ShowPatriotLink", "TRUE"},                     // 109
    {"ShowPrintAllMenu", "TRUE"},                    // 110
    {"ShowTaxLink", "FALSE"},                        // 111
    {"ShowTaxStatusButton", "TRUE"},                 // 112
    {"SystemAccount", "\"Corvinel Title Portal\""},  // 113
    {"ThresholdAddress", "None"},                    // 114
    {"ThresholdAnalyze", "None"},                    // 115
    {"ThresholdBook", "None"},                       // 116
    {"ThresholdData tree apn", "None"},              // 117
    {"ThresholdData tree arb", "None"},              // 118
    {"ThresholdDoc", "None"},                        // 119
    {"ThresholdEmail", "None"},                      // 120
    {"ThresholdEmailsend", "None"},                  // 121
    {"ThresholdLegal", "None"},                      // 122
    {"ThresholdLookup", "None"},                     // 123
    {"ThresholdName", "None"},                       // 124
    {"ThresholdNew order", "None"},                  // 125
    {"ThresholdPrintscanlist", "None"},              // 126
    {"ThresholdTax", "None"},                        // 127
    {"ThresholdView", "None"},                       // 128
    {"TownshipRangeLen7", "FALSE"},                  // 129
    {"VelmorWebOrderLookupAddress", ""},             // 130
    {"UseCriteriaBar", "FALSE"},                     // 131
    {"USENAMETAB", "FALSE"},                         // 132
    {"UseOrderDatesOnInitialSearch", "FALSE"},       // 133
    {"UseWebOrders", "FALSE"},                       // 134
    {"WebOrdersDatabase", ""},                       // 135
    {"WebOrdersServer", ""},                         // 136
    {"UseFileTransfer", "FALSE"},                    // 137
    {"TransferHost", ""},                            // 138
    {"TransferPort", "7356"},                        // 139
    {"ShowCloseOrders", "FALSE"},                    // 140
    {"ShowPreviousOrders", "FALSE"},                 // 141
    {"ShowOrderDeleteButton", "TRUE"},               // 142
}};

// One column of the built-in layout. BuildDefaultLayout pastes the texts into the XML as they
// stand, without escaping, so a name or caption in the table must not contain a double quote, an
// ampersand or an angle bracket.
struct TColumnDefault {
  // Identifies the column by its qualified field name; the sort item and the icon link refer to
  // columns by this same text.
  const char* Name;
  const char* Caption;
  // A number held as text because it is only copied into an attribute. The table's values run from
  // 35 for Address.State to 600 for the two instrument type columns.
  const char* MaxWidth;
  // A column with false here is still written to the layout, marked FALSE, so it is defined but
  // not shown.
  bool Visible;
};

// The row order is the order of the column formats in the XML. The first 27 rows, up to
// Index.ImageID, are visible and the other 40 are hidden. The size is part of the type: a row too
// many does not compile, but a row too few leaves a last element with null pointers, which must
// not be appended to a string. Change the 67 together with the rows.
constexpr std::array<TColumnDefault, 67> kDefaultColumns{{
    {"Index.Changed", "Changed", "75", true},
    {"Grantor.Full", "Grantor", "450", true},
    {"Grantee.Full", "Grantee", "450", true},
    {"Index.DocType", "Instr Type", "600", true},
    {"Index.FiledDate", "Filed Date", "125", true},
    {"Index.BookNo", "Book #", "160", true},
    {"Index.PageNo", "Page #", "160", true},
    {"Index.DocNo", "Doc #", "160", true},
    {"Index.Pages", "Pages", "75", true},
    {"Land.PID", "PID", "160", true},
    {"Land.Units", "Unit", "160", true},
    {"Land.Lots", "Lot", "160", true},
    {"Land.Blocks", "Block", "160", true},
    {"Land.Addition", "Addition", "450", true},
    {"Land.Subdivision", "Subdivision", "450", true},
    {"Land.Sections", "Section", "75", true},
    {"Land.Township", "Township", "75", true},
    {"Land.Range", "Range", "75", true},
    {"Land.LandComment", "Land Comment", "400", true},
    {"Index.Comment", "Comment", "400", true},
    {"Related.RDocType", "RInstr Type", "600", true},
    {"Related.RBookNo", "RBook #", "160", true},
    {"Related.RPageNo", "RPage #", "160", true},
    {"Related.RDocNo", "RDoc #", "160", true},
    {"Related.RBookType", "RBook Type", "160", true},
    {"Index.ID", "iRecordID", "75", true},
    {"Index.ImageID", "ImageID", "75", true},
    {"Land.PlatBookType", "Plat Type", "160", false},
    {"Land.PlatBookNo", "Plat Book", "160", false},
    {"Land.PlatPageNo", "Plat Page", "160", false},
    {"Land.AbstractNo", "Abstract #", "160", false},
    {"Land.AbstractName", "Abstract Name", "250", false},
    {"Land.Arbs", "Arb", "160", false},
    {"Land.PreviousArb", "Previous Arb", "160", false},
    {"Land.Parcel", "Parcel", "160", false},
    {"Land.PreviousParcel", "Previous Parcel", "160", false},
    {"Index.BookType", "Book Type", "160", false},
    {"Index.FiledTime", "Filed Time", "125", false},
    {"Index.DocDate", "Instr Date", "125", false},
    {"Land.Quarters", "Quarters", "400", false},
    {"Address.PropAddress", "PropAddress", "400", false},
    {"Address.RetAddress", "RetAddress", "400", false},
    {"Address.Addressee", "sAddressee", "400", false},
    {"Address.StreetNo", "sStreetNumber", "400", false},
    {"Address.StreetDir", "sStreetDirection", "80", false},
    {"Address.StreetName", "sStreetName", "400", false},
    {"Address.StreetType", "sStreetType", "85", false},
    {"Address.UnitNo", "sUnitNumber", "160", false},
    {"Address.UnitType", "sUnitType", "85", false},
    {"Address.City", "sCity", "240", false},
    {"Address.State", "sState", "35", false},
    {"Address.Zip", "sZip", "80", false},
    {"Index.CaseNo", "Case #", "160", false},
    {"Index.UCCNo", "UCC #", "160", false},
    {"Index.FilmNo", "Film #", "160", false},
    {"Index.LoanNo", "Loan #", "160", false},
    {"Land.Action", "Action", "75", false},
    {"Land.PlatDate", "PlatDate", "125", false},
    {"Land.LandType", "LandType", "75", false},
    {"Land.LandId", "iLandId", "75", false},
    {"Index.Consideration", "Consideration", "75", false},
    {"Index.MarketSource", "MarketSource", "240", false},
    {"Index.RecordType", "RecordType", "75", false},
    {"Index.Status", "Status", "75", false},
    {"Index.Company", "Company", "450", false},
    {"Index.FullLegal", "FullLegal", "400", false},
    {"Index.iFlags", "iFlags", "75", false},
}};

// Writes the document front to back into one string: column formats, then the sort, then the icon
// link. The nesting is kept by hand, with the closing tags written by later appends, so a section
// that is moved or added must keep its opening and closing tags paired.
std::string BuildDefaultLayout() {
  std::string xml = "<Body><Layout><ColumnFormats>";
  // The Grantor.Full row, for example, comes out with Caption Grantor, MinWidth 0, MaxWidth 450
  // and Visible TRUE. MinWidth has no field in the table because it is the same 0 for each column.
  for (const TColumnDefault& c : kDefaultColumns) {
    xml += "<ColumnFormat Name=\"";
    xml += c.Name;
    xml += "\" Caption=\"";
    xml += c.Caption;
    xml += "\" MinWidth=\"0\" MaxWidth=\"";
    xml += c.MaxWidth;
    xml += "\" Visible=\"";
    xml += c.Visible ? "TRUE" : "FALSE";
    xml += "\" />";
  }
  xml += "</ColumnFormats><SortItems>";
  // Newest filings first. The name repeats a row of kDefaultColumns by hand, so renaming that row
  // without changing this line would leave the sort on a column the layout does not define.
  xml += "<SortItem Name=\"Index.FiledDate\" Direction=\"DESC\" />";
  xml += "</SortItems><IconLinks>";
  // Visible holds a column name here, not TRUE or FALSE as it does in the column formats.
  // Index.ImageID has to stay a row of kDefaultColumns for the link to have a column behind it.
  xml +=
      "<IconLink LinkType=\"0\" IconID=\"0\" LinkText=\"\" Hint=\"Image\" "
      "Visible=\"Index.ImageID\" />";
  xml += "</IconLinks></Layout></Body>";
  return xml;
}

}  // namespace

// The span points at the constant table itself, so it stays valid for the whole run and nothing is
// copied. Rows with an empty value are included; a caller that wants only real lines has to skip
// them as WriteDefaultSettings does.
std::span<const TSettingDefault> DefaultSettings() { return kDefaults; }

// Takes one of two roads depending on the list: plain appends for an empty unsorted one, writes by
// name for the rest. A sorted list goes by name even when it is empty. Lines already there under
// names outside the table are not addressed by either road.
void WriteDefaultSettings(rtl::TStringList& list) {
  // An empty list, as at every load of the settings, takes the lines as they stand: the names
  // are unique, so looking each one up first would only cost a pass over the list per name.
  if (list.Count() == 0 && !list.Sorted()) {
    for (const TSettingDefault& d : kDefaults) {
      // Eleven of the 142 rows have an empty value and are skipped here. AFWLinkPort becomes the
      // line AFWLinkPort=7257. The std::string around the name is needed: adding a character to a
      // plain pointer would move the pointer instead of joining text. Value must not be null,
      // since its first character is read.
      if (*d.Value) list.Add(std::string(d.Name) + '=' + d.Value);
    }
    return;
  }
  // Going by name keeps a setting that is already listed from getting a second line. Empty values
  // are passed on too, so on this road SetValues decides what they do.
  for (const TSettingDefault& d : kDefaults) list.SetValues(d.Name, d.Value);
}

// GetLayout falls back on this text when the service answers with an empty layout.
const std::string& DefaultLayoutXml() {
  // Built on the first call and kept until the program ends, so the returned reference can be
  // held. The language guarantees that this initialization runs once even when several threads
  // make the first call together.
  static const std::string xml = BuildDefaultLayout();
  return xml;
}

namespace {

// An overlay that fails leaves the list on what it reached for the client's whole life (it is
// not empty, so it is never loaded again): that must leave a trace even with tracing off.
void LogOverlayFailure(uint8_t action, const char* kept, const std::exception& e) {
  TDebuggingModule log;
  // Switches on this local object only, so the failure is logged without turning on tracing
  // elsewhere through this assignment.
  log.Enabled = true;
  // The action code indexes ActionNames directly, so callers must pass one of the ac constants
  // that the table covers. A failed county load reads as the action's name, then "failed, keeping
  // the county-master settings", then the exception's text.
  log.Log(std::string("Settings: ") + ActionNames[action] + " failed, keeping " + kept + ": " +
          e.what());
}

// Puts the company name back into the order header whatever happens in between.
class TCompanyRestorer {
 public:
  // Keeps a reference to the live field and a copy of its text. It must therefore be created
  // before the field is changed, and the order header must outlive it.
  explicit TCompanyRestorer(std::string& company) : company_(company), saved_(company) {}
  // Runs on a normal return and while an exception unwinds, so no path out of GetSettings leaves
  // the id in the header.
  ~TCompanyRestorer() { company_ = saved_; }
  // A copy would write the saved name back at the end of its own life, possibly over a later
  // value, so copying is ruled out.
  TCompanyRestorer(const TCompanyRestorer&) = delete;
  TCompanyRestorer& operator=(const TCompanyRestorer&) = delete;
  // Gives the original name even after the live field has been overwritten with the id.
  const std::string& Saved() const { return saved_; }

 private:
  std::string& company_;
  std::string saved_;
};

}  // namespace

// ---- settings ----

rtl::TStringList& TSearchManagerClient::GetSettings() {
  // The line count is the only sign that the settings were loaded. After a failed overlay the
  // first caller gets the exception, while later callers get the partly filled list from here
  // without a new request. Code that calls GetSettings while an overlay is loading also returns
  // here, so it sees the list as it stands at that moment and does not start a second load.
  if (Settings.Count() > 0) return Settings;
  // The defaults go in first so that both overlays work on top of them and a setting the server
  // never mentions still has its built-in value.
  SetDefaultSettings(Settings);
  try {
    // The first overlay runs before the company is touched, so this request still sees the company
    // name in the order header.
    LoadCountyMasterOptions(Settings);
  } catch (const std::exception& e) {
    LogOverlayFailure(acLoadCountyMasterOptions, "the built-in defaults", e);
    // Rethrows the same exception. The county options are then not requested, since control never
    // reaches the second block.
    throw;
  }
  // While the county options load, the URL's Company parameter carries the company id.
  TCompanyRestorer restore(Order->OrderInfo().Company());
  // Remembers which of the two requests is running, so that the one handler below can name the
  // right action. It is declared outside the try block because the handler could not see it
  // otherwise.
  uint8_t step = acGetCompanyID;
  try {
    std::string companyID;
    // Looks the id up by the saved name. If this throws, the header has not been changed yet and
    // the restorer merely writes the same name back.
    GetCompanyID(restore.Saved(), companyID);
    // Has to come before LoadCountyOptions, which relies on the id being in the header.
    Order->OrderInfo().Company() = companyID;
    step = acLoadCountyOptions;
    // The second overlay gets the list with the defaults and the county-master options already in
    // it, so the county has the last word.
    LoadCountyOptions(Settings);
  } catch (const std::exception& e) {
    // The restorer lives outside the try block, so while this line runs the header may still hold
    // the id; the name returns only when the rethrown exception leaves the function.
    LogOverlayFailure(step, "the county-master settings", e);
    throw;
  }
  // The reference is to the client's own list, so a change made by a caller is seen by each later
  // reader.
  return Settings;
}

// Fills whatever list it is given, not necessarily the client's own Settings, and makes no request
// to the service.
void TSearchManagerClient::SetDefaultSettings(rtl::TStringList& List) {
  WriteDefaultSettings(List);
}

// Copies the settings into a new search criteria, then lets the service's row limit override them.
// Existing values of the options named here are overwritten, so anything the user chooses has to
// be set after this call. SearchType must be set before it, because the default dates depend on
// it.
void TSearchManagerClient::ApplySettingsToCriteria(TCriteria& Criteria) {
  // Checked before anything is read or requested, so criteria without options cause no server
  // traffic and are left unchanged.
  if (!Criteria.SearchOptions()) throw Exception("The search criteria have no search options.");
  TSearchOptions& options = *Criteria.SearchOptions();
  TDisplayOptions& display = Criteria.DisplayOptions();
  // The first use may load the settings and throw; that happens before the first option is
  // assigned. Later uses find the list filled. The lambda returns by value, so each result is
  // independent of the list.
  auto setting = [this](std::string_view name) { return GetSettings().Values(name); };

  options.NameTypes() = setting("CriteriaNameTypes");
  options.Source() = setting("CriteriaSource");
  // Most options take the setting's text untouched, and the spelling is not uniform: this default
  // is 1, others are TRUE, True or False. Code reading them must not compare against a single
  // spelling.
  options.UseAR() = setting("CriteriaUseAR");
  options.FilterDates() = setting("CriteriaFilterDates");
  options.EnableAlternatePrinter() = setting("CriteriaUseAlternatePrinter");
  options.AlternatePrintDriver() = setting("AlternatePrintDriver");
  options.AlternatePrintLabel() = setting("AlternatePrintLabel");
  options.IncludeNullArbs() = setting("CriteriaUseNullArbs");
  options.ExactLegal() = setting("CriteriaUseExactLegal");
  options.UseInitial() = setting("CriteriaUseInitial");
  options.UseNickName() = setting("CriteriaUseNickname");
  options.UseLegacy() = setting("CriteriaUseLegacy");
  options.UseSoundex() = setting("CriteriaUseSoundex");
  options.SoundexMatchingPercent() = setting("CriteriaSoundexMatchingPercent");
  // The first of three sources for the row limit, each overriding the one before when it has a
  // value. With 100000 here, 5000 from the order search options and 2000 from the service, the
  // criteria end up with 2000; if the service answers nothing, they keep 5000.
  options.MaxRows() = setting("MaxRows");
  // This name is not among the built-in defaults, so a value can only come from an overlay. The
  // empty check below keeps the general limit when there is none.
  std::string orderMaxRows = setting("Order Search Options_MaxRows");
  if (!orderMaxRows.empty()) options.MaxRows() = orderMaxRows;
  options.EnableHitLimit() = setting("EnableHitLimit");
  options.HitLimit() = setting("HitLimit");
  options.MonitorRefresh() = setting("MonitorRefresh");
  // Upper-cased because the tests further down compare with TRUE exactly, while a server may send
  // True or true. The next flag is treated the same way for the same reason.
  options.UseDefaultFromDate = text::UpperCase(setting("CriteriaUseDefaultFromDate"));
  options.UseDefaultToDate = text::UpperCase(setting("CriteriaUseDefaultToDate"));
  // The built-in default is empty and adds no line, so an actual start date has to come from an
  // overlay.
  options.DefaultFromDate = setting("CriteriaDefaultFromDate");
  // The one flag that is reduced to a fixed spelling: whatever TextToBool accepts as true becomes
  // True, and the rest becomes False.
  options.UseAutoChain() = TextToBool(setting("CriteriaUseAutoChain")) ? "True" : "False";
  options.bIncludeOrders() = setting("CriteriaIncludeOrders");
  options.bAllowIncludeOrders() = setting("CriteriaAllowIncludeOrders");
  options.bAllowIncludeStarters() = setting("CriteriaAllowIncludeStarters");
  options.SearchBlanks() = setting("CriteriaSearchBlankFirstName");

  // Default dates apply to name searches alone, and the comparison is case-sensitive. For other
  // search types, or with a flag off, the dates already in the criteria stay as they are.
  if (Criteria.SearchType() == "NAME") {
    if (options.UseDefaultFromDate == "TRUE") options.DateFrom() = options.DefaultFromDate;
    // The end date is the client machine's current day at the time of this call, turned into text;
    // criteria kept overnight do not move on to the next day.
    if (options.UseDefaultToDate == "TRUE") options.DateTo() = DateToText(rtl::Date());
  }

  display.SearchByName() = setting("SearchByName");
  display.SearchByLand() = setting("SearchByLand");
  display.SearchByAddress() = setting("SearchByAddress");
  display.SearchByBook() = setting("SearchByBook");
  display.SearchByDoc() = setting("SearchByDoc");
  display.SearchByRelated() = setting("SearchByRelated");
  display.SearchByDTTax() = setting("SearchByDTTax");
  display.SearchByDTArb() = setting("SearchByDTArb");
  display.SearchWithAutoChain() = setting("SearchWithAutoChain");
  display.AllowSSN() = setting("SearchWithSSN");

  // The service's row limit for this user and county is final; an empty answer says nothing
  // and keeps the limit the settings gave.
  std::string maxRows;
  // Asked on each call, not cached like the settings. An exception here leaves the criteria filled
  // from the settings but without the service's limit.
  GetThinClientMaxRows(UserID, County, maxRows);
  if (!maxRows.empty()) options.MaxRows() = maxRows;

  RefreshIISMaxLength();
}

// Refreshes just the three printer options, with the same settings that ApplySettingsToCriteria
// uses for them. Criteria that are already filled in keep their dates, limits and search flags,
// which the full copy would overwrite.
void TSearchManagerClient::ApplyPrinterSettings(TCriteria& Criteria) {
  if (!Criteria.SearchOptions()) throw Exception("The search criteria have no search options.");
  TSearchOptions& options = *Criteria.SearchOptions();
  // May be the call that loads the settings, so this function can also fail with an overlay's
  // exception.
  options.EnableAlternatePrinter() = GetSettings().Values("CriteriaUseAlternatePrinter");
  options.AlternatePrintDriver() = GetSettings().Values("AlternatePrintDriver");
  options.AlternatePrintLabel() = GetSettings().Values("AlternatePrintLabel");
}

// ---- grid layout ----

TLayout* TSearchManagerBase::GetLayout() {
  std::string xml;
  // Asks the service each time, so a layout saved in between can be picked up; the Layout pointer
  // is not used as a cache.
  GetDefaultLayout(xml);
  if (xml.empty()) xml = DefaultLayoutXml();
  auto layout = std::make_unique<TLayout>(this);
  // Parsed before the layout is stored. If the text is refused with an exception, the unique_ptr
  // frees the new object, and Layout still points at the previous one.
  layout->FromXMLString(xml);
  // Earlier layouts stay alive: the frame may still hold one while the designer has a newer.
  layouts_.push_back(std::move(layout));
  // The local pointer is empty after the move, so the address is taken from the stored element.
  // Layout and the returned pointer do not own the object; layouts_ does, and callers must not
  // delete it. The object stays at its address when layouts_ grows.
  Layout = layouts_.back().get();
  return Layout;
}

// Only sends the text on. This function does not parse it or replace the current Layout; call
// GetLayout afterwards to work with the saved one.
void TSearchManagerBase::SetLayout(const std::string& LayoutXml) { SaveLayout(LayoutXml); }

// Saves an empty text as the layout. When the service then answers GetLayout with an empty layout,
// the built-in one is used.
void TSearchManagerBase::ResetLayout() { SaveLayout(std::string()); }

}  // namespace corvinel
