/*
 * Holds one fixed set of format settings as default member values, so a default-constructed
 * TFormatSettings is already complete. Locale() hands out a shared constant reference, and
 * FloatToStrCurrency takes its separators and currency sign from there.
 */
#pragma once
// The fixed locale model: the system expects month/day/year and "." decimals everywhere.
namespace corvinel::rtl {

struct TFormatSettings {
  char DateSeparator = '/';
  char TimeSeparator = ':';
  const char* ShortDateFormat = "M/d/yyyy";
  const char* LongTimeFormat = "h:mm:ss AMPM";
  const char* ShortTimeFormat = "h:mm AMPM";
  const char* TimeAMString = "AM";
  const char* TimePMString = "PM";
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  const char* CurrencyString = "$";
  int TwoDigitYearCenturyWindow = 50;
  const char* LongDateFormat = "dddd, MMMM dd, yyyy";
  // Zero-based: January is index 0, so a calendar month m from 1 to 12 is read at m - 1.
  const char* ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const char* LongMonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};
  // The week starts with Sunday at index 0, here and in LongDayNames.
  const char* ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* LongDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
};

const TFormatSettings& Locale();

}  // namespace corvinel::rtl
