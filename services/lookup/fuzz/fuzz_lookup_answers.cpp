// Runs whole title-plant lookups whose data service answers with arbitrary text: the input's
// first byte picks the answer's kind (even: a list answer in one part; odd: a legal answer whose
// second part is the rest), the rest (read as Windows-1252) is the data of the last part. A lookup either answers or throws
// corvinel::Exception; a crash, a hang or another exception is a finding. The legal packet, when
// there is one, must be well-formed XML.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/Soap.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "platform/xml/Dom.h"
#include "services/lookup/LookUpModule.h"
#include "services/lookup/LookUpWorker.h"
#include "services/lookup/UGService.h"

using namespace corvinel;
using namespace corvinel::lookup;

namespace {

std::string Answer(const net::TQName& operation, const cResponse& response) {
  net::TSoapParts out;
  out.Add("return", response);
  return net::WriteResponseEnvelope({operation.Namespace, operation.Name}, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool legal = (data[0] & 1) != 0;
  const std::string part =
      text::AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  TwdmVelmorLookUp& module = LookUpModule();
  module.XMLTransformDataTraceList = CORVINEL_LOOKUP_XTR;
  int downloads = 0;
  module.rioDataTrace->Sender = [&](const net::TSoapHttpRequest& r) {
    const net::TSoapMessage m = net::ReadEnvelope(r.Envelope);
    cResponse response;
    response.mUID = "U";
    if (m.Operation.Name == "UGDownload") {
      ++downloads;
      response.mStatusCode = !legal || downloads >= 2 ? 1 : 0;
      response.mData = text::Utf8ToWide(part);
      response.mRetrieveID = u"P";
    }
    return net::THttpResponse{
        200, "OK", Answer({m.Operation.Namespace, m.Operation.Name + "Response"}, response),
        "text/xml; charset=utf-8"};
  };
  TVelmorLookUpExchange x;
  x.iProviderType = 1;
  x.sProviderData =
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"PropertyName\"/>"
      "<FIELD attrname=\"PropertyValue\"/></FIELDS></METADATA><ROWDATA>"
      "<ROW PropertyName=\"AD\" PropertyValue=\"http://plant.invalid/ug\"/>"
      "<ROW PropertyName=\"SU\" PropertyValue=\"u\"/><ROW PropertyName=\"SP\" PropertyValue=\"p\"/>"
      "</ROWDATA></DATAPACKET>";
  try {
    TVelmorLookUp().echoVelmorLookUpExchange(x);
  } catch (const Exception&) {
    return 0;
  }
  if (x.iResponseType == TResponseType::rrDataTraceLegal) xml::TDocument::Parse(x.sResultData);
  return 0;
}
