#pragma once
// The title-plant lookup: submits an exchange's request to the title-plant data service,
// downloads the answer part by part and turns the last part into the exchange's result (a list
// answer through the transformation file, a legal answer into one record per lot, its owners
// joined), with progress, the service's messages and the time taken in the result message.
#include <string>

#include "services/lookup/LookUpIntf.h"

namespace corvinel::lookup {

// Changes Value in place: iRequestResult, sRequestResultMessage, sResultData, iResponseType.
// Results: -1 processed; 400 a server property ("AD", "SU", "SP") is missing; the service's
// negative status when it refused the request or failed during the downloads; 504 when the
// lookup ran out of its limits (LookUpModule().Limits: its time, counted from the request's
// arrival and covering the wait for its turn; the parts, the records, one lot range, the size
// of the result) with rrError, the reason in the message and the last part as it arrived. A
// provider data packet that cannot be read, a failed call, a failed transformation or an answer
// that cannot be parsed throw. One lookup runs at a time in the process.
void RunDataTraceLookUp(TVelmorLookUpExchange& Value);

// Appends a record of these values to the module's dtsResultLegal and posts it; each value is
// cut to its field's size; "generic" stays empty.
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
                       const std::string& section_half_quarter);

}  // namespace corvinel::lookup
