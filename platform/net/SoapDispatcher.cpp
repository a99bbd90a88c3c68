// Service side: reads a request envelope, runs the operation's handler, writes the answer.
#include <exception>

#include "platform/net/Soap.h"
#include "platform/text/Text.h"

namespace corvinel::net {

// Routes SOAP requests to handlers registered by operation name and namespace. Add fills a list
// that Dispatch searches; Dispatch unpacks the envelope, picks an entry, runs its handler and
// wraps the outcome, with standard exceptions on the way turned into fault envelopes of status
// 500. The list has no lock, so registration must be finished before other threads dispatch.
void TSoapDispatcher::Add(const TInterfaceInfo& intf, std::string operation, THandler handler) {
  if (intf.IndexOf(operation) < 0)
    throw Exception("Interface " + intf.Name + " has no operation " + operation);
  entries_.push_back(TEntry{TQName{intf.Namespace, std::move(operation)}, std::move(handler)});
}

namespace {
TSoapDispatcher::TResult FaultResult(const ESoapFault& fault) {
  TSoapDispatcher::TResult r;
  r.Status = 500;
  r.Body = WriteFaultEnvelope(fault);
  return r;
}
}  // namespace

TSoapDispatcher::TResult TSoapDispatcher::Dispatch(std::string_view body,
                                                   std::string_view soapAction,
                                                   std::string_view charset) const {
  TSoapRequest request;
  // Reading has its own try so that an unreadable message blames the client, while a failure
  // further down blames the server.
  try {
    TSoapMessage message = ReadEnvelope(body, charset);
    request.Operation = std::move(message.Operation);
    request.Parts = std::move(message.Parts);
  } catch (const ESoapFault& e) {
    return FaultResult(ESoapFault("SOAP-ENV:Client", "A fault is no request: " + e.FaultString()));
  } catch (const std::exception& e) {
    return FaultResult(ESoapFault("SOAP-ENV:Client", e.what()));
  }
  request.SoapAction = std::string(soapAction);
  // "\"urn:x\"" becomes urn:x. The size test leaves a lone quote as it is, since front and back
  // would be the same character.
  if (request.SoapAction.size() >= 2 && request.SoapAction.front() == '"' &&
      request.SoapAction.back() == '"')
    request.SoapAction = request.SoapAction.substr(1, request.SoapAction.size() - 2);

  const TEntry* entry = nullptr;
  // There is no break, so of two entries for one operation the one added last wins.
  for (const TEntry& e : entries_)
    if (e.Operation == request.Operation) entry = &e;
  if (entry == nullptr)
    return FaultResult(
        ESoapFault("SOAP-ENV:Client", "No operation \"" + text::Utf8ToAnsi(request.Operation.Name) +
                                          "\" in namespace \"" +
                                          text::Utf8ToAnsi(request.Operation.Namespace) + "\""));
  try {
    TSoapParts answer = entry->Handler(request);
    TResult r;
    r.Body = WriteResponseEnvelope(request.Operation, answer, MultiRefObjects);
    return r;
  } catch (const ESoapFault& e) {
    return FaultResult(e);
  } catch (const std::exception& e) {
    return FaultResult(ESoapFault("SOAP-ENV:Server", e.what()));
  }
}

}  // namespace corvinel::net
