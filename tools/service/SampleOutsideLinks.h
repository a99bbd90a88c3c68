#pragma once
// The sample county's outside services: the data collector answers a tax request with a sample
// tax report of the address asked for, and the sanctions search finds one name of the plant (the
// owner in the demo order's name search) on the sanctions list and no one else.
#include <string>

namespace corvinel::rtl {
class TStringList;
}

namespace corvinel::tools {

class TService;
class TSamplePlant;

// The settings that switch the tax link and the screening on and point them at the service.
void AddOutsideLinkSettings(rtl::TStringList& Settings, const std::string& BaseURL);

// Sets the collector's and the sanctions search's handlers on the service.
void InstallSampleOutsideLinks(TService& Service, const TSamplePlant& Plant);

// The sample tax report's page for a DataRequest document (its XML text); throws Exception when
// the text is no tax request.
std::string SampleTaxReport(const std::u16string& RequestXml);

}  // namespace corvinel::tools
