#pragma once
// Turns the answer of one sanctions-list search into an identity report.
#include <memory>
#include <string>
#include <string_view>

namespace corvinel {

class Matches;
class TXMLIdentityReport;

// The report types of the two kinds of hit.
inline constexpr char16_t kPatriotReport[] = u"Patriot Report";
inline constexpr char16_t kFraudAlerts[] = u"Fraud Alerts";

// Normalises a hit's text: a lone line feed becomes CR LF (a CR LF stays one line break),
// "]" becomes "," and "[" a blank. "<br>" stays: the report's reader turns it into a break.
// The wide form keeps every character; the 8-bit one works on Windows-1252 text.
std::u16string CleanReportText(std::u16string_view text);
std::string CleanReportText(std::string_view text);

// Cleans and trims (characters 0 to 32) a searched name part; when anything is left, stores it
// in `destination` and returns true, else leaves `destination` alone and returns false.
bool AssignCleanText(std::u16string& destination, std::u16string_view text);

// A new report for the answer: searched names, then every sanctions-list hit, then every
// fraud-alert hit. The answer is only read. Throws Exception when there is no answer. Entries
// without a key and missing hit objects add nothing.
std::shared_ptr<TXMLIdentityReport> BuildIdentityReport(const Matches* answer);

}  // namespace corvinel
