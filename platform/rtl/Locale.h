#pragma once
// The fixed locale model: the system expects month/day/year and "." decimals everywhere.
namespace corvinel::rtl {

struct FormatSettings {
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
};

const FormatSettings& Locale();

}  // namespace corvinel::rtl
