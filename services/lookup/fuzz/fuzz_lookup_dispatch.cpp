// Hands arbitrary text to the lookup service's web module as the body of a SOAP request, as its
// host does, objects by multi-reference or inline: the dispatcher, the exchange's reading, the
// lookup (against a title plant in this process that answers every request with a small list)
// and the answer. Every request is answered, a fault or the exchange, with a SOAP envelope; a
// crash, a hang, an exception out of the module or an answer that is no envelope is a finding.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/net/Soap.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"
#include "services/lookup/LookUpModule.h"
#include "services/lookup/UGService.h"

using namespace corvinel;
using namespace corvinel::lookup;

namespace {

constexpr char kList[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><datatrace version=\"1\"><list><parcel "
    "folio=\"1\" owner=\"O\" situs=\"S\" legal=\"L\"/></list></datatrace>";

TwdmVelmorLookUp& Module() {
  static TwdmVelmorLookUp& module = []() -> TwdmVelmorLookUp& {
    TwdmVelmorLookUp& m = LookUpModule();
    m.XMLTransformDataTraceList = CORVINEL_LOOKUP_XTR;
    // Bounds that keep one input well inside the fuzzer's time-out.
    m.Limits.TotalTime = std::chrono::seconds(3);
    m.Limits.MaxRecords = 2000;
    m.rioDataTrace->Sender = [](const net::TSoapHttpRequest& r) {
      const net::TSoapMessage message = net::ReadEnvelope(r.Envelope);
      cResponse response;
      response.mUID = "U";
      response.mStatusText = u"Accepted";
      // A caller's result data is processed after a refused submission: "wrong" refuses.
      if (message.Operation.Name == "UGSubmit" &&
          message.Parts.Get<std::u16string>("strPassword") == u"wrong")
        response.mStatusCode = -3;
      if (message.Operation.Name == "UGDownload") {
        response.mStatusCode = 1;
        response.mData = text::Utf8ToWide(kList);
      }
      net::TSoapParts out;
      out.Add("return", response);
      return net::THttpResponse{
          200, "OK",
          net::WriteResponseEnvelope(
              {message.Operation.Namespace, message.Operation.Name + "Response"}, out),
          "text/xml; charset=utf-8"};
    };
    return m;
  }();
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWebRequest request;
  request.Method = "POST";
  request.PathInfo = "/soap/IVelmorLookUp";
  request.Body.assign(reinterpret_cast<const char*>(data), size);
  request.SoapAction = "\"urn:unVelmorLookUpIntf-IVelmorLookUp#echoVelmorLookUpExchange\"";
  request.ContentType = "text/xml; charset=\"utf-8\"";
  request.BaseURL = "http://127.0.0.1:8090";
  const TWebResponse answer = Module().HandleRequest(request);
  if (answer.Status != 200 && answer.Status != 500) abort();
  try {
    net::ReadEnvelope(answer.Body);
  } catch (const net::ESoapFault&) {
    if (answer.Status != 500) abort();
  }
  return 0;
}
