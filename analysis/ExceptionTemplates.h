#pragma once
// Placeholders in the exception and requirement texts: "{Doc Type}", "{Rec Date!dd mmm yyyy}",
// "{Grantors!Last First}", "{Consideration!Long}" ... replaced for the record a finding belongs
// to (TAnalysisIndex::ExpandTemplate), and the name and number helpers they use.
//
// Placeholder names ignore letter case, except that a date modifier is only formatted after the
// name in its own spelling ("{Rec Date!yyyy}", not "{rec date!yyyy}"). A value put into the text
// is never searched for placeholders again, so a record field holding "{Book}" stays as written.
// Nothing here raises: unknown placeholders and unclosed modifiers stay as they are.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

namespace corvinel {

// The placeholder names, in the order in which the expansion handles them.
inline constexpr std::array<std::string_view, 16> TemplateFieldNames = {
    "Book Type",         "Book",          "Page",
    "Doc Type",          "Doc #",         "Rec Date",
    "Missing Parties",   "Grantors",      "Grantees",
    "Instr Date",        "Consideration", "Buyers",
    "Related Book Type", "Related Book",  "Related Page",
    "Related Doc #"};

// Process-wide values of the expansion, set by the analysis manager before every run.
// The text put in place of a missing value; an empty text sets "*", the default.
void SetTemplateMissingValueText(std::string_view text);
const std::string& TemplateMissingValueText();
// Letter case of names put into texts: 0 upper case, 1 (and any other value) capitalised.
void SetTemplateNameCase(int32_t nameCase);
int32_t TemplateNameCase();

// Every "{Name!Last First}" := Names as they are; every "{Name}" := each ";"-separated part of
// Names turned by LastFirstToFirstLast, joined by "; ". Names ignore letter case.
std::string ReplaceNamesPlaceholder(std::string_view text, std::string_view name,
                                    std::string_view names);
// Every "{Name!F}" (Name in its own spelling) := the date formatted with F; then every "{Name}"
// := the date as mm/dd/yyyy. A date outside the years 1 to 9999 gives the missing-value text.
std::string ReplaceDatePlaceholder(std::string_view text, std::string_view name,
                                   rtl::TDateTime date);
// "{Name}" := the amount as currency ("$1,250.50"); "{Name!Long}" := it in words.
std::string ReplaceConsiderationPlaceholder(std::string_view text, std::string_view name,
                                            rtl::Currency amount);

// S by the name case: upper case, or capitalised after every blank and ".".
std::string ApplyNameCase(std::string_view s);
// "SMITH, JOHN" -> "JOHN SMITH"; a text without a comma stays as it is.
std::string LastFirstToFirstLast(std::string_view s);

// "One Million", "Two Thousand Five", "Twenty-One"; "Zero" for 0 and negative numbers. Takes
// every 64-bit amount, so the whole dollars of any currency value are written out.
std::string NumberToWords(int64_t n);
// The words of n modulo 1000 (of its magnitude for a negative n); "" for 0.
std::string ThreeDigitsToWords(int64_t n);
// "Dollars and ... Cents" of an amount: One Thousand Two Hundred Fifty Dollars and Fifty Cents.
std::string AmountToWords(rtl::Currency amount);
// The locale's currency format with two decimals: "$1,250.50", "($3.00)" for a negative amount.
std::string FormatConsideration(rtl::Currency amount);

// Every run of letters and digits with its first character upper case and the rest lower case
// (o'brien -> O'Brien).
std::string CapitalizeWords(std::string_view s);

}  // namespace corvinel
