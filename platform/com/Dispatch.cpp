/*
 * Carries late-bound calls from a member name to a C++ function and turns whatever that function
 * throws into a COM status. A host-side helper looks up the dispid, then invokes it; the object
 * passes both steps to its class's table, which checks the call's kind and argument count before
 * running the member. Error text travels back in an ExcepInfo, from which the helper builds an
 * EOleError. Events go the other way, from a connection point to each advised sink through the
 * same Invoke.
 */
#include "platform/com/Dispatch.h"

#include <algorithm>
#include <atomic>

#include "platform/text/Text.h"

namespace corvinel::com {

namespace {

// Changed only by the constructor and destructor of TDispatchObject; atomic, so objects made or
// destroyed on different threads do not lose a count.
std::atomic<long> g_liveObjects{0};

// A wide name as 8-bit text, or false when the code page cannot hold it (then no member,
// all of whose names are 8-bit, can match).
bool NameToAnsi(std::u16string_view name, std::string& ansi) {
  ansi = text::WideToAnsi(name);
  // Converting back and comparing detects a character the code page lacks, since its substitute
  // does not give the same wide text.
  return text::AnsiToWide(ansi) == name;
}

void Fill(ExcepInfo* excep, HResult code, std::string_view source, std::string_view message) {
  if (!excep) return;
  excep->code = code;
  excep->source = text::AnsiToWide(source);
  excep->description = text::AnsiToWide(message);
}

}  // namespace

// Both checks run before the push, so a rejected member leaves the table unchanged. Names that
// differ only in case count as duplicates. Adding may move the vector's storage, so pointers
// obtained from Find must not be kept across it.
void TDispatchTable::Add(TDispMember member) {
  if (Find(member.id)) {
    throw Exception("Duplicate dispatch id " + std::to_string(member.id) + " in " + interfaceName_);
  }
  if (member.name.empty() || Find(text::AnsiToWide(member.name))) {
    throw Exception("Duplicate or empty member name '" + member.name + "' in " + interfaceName_);
  }
  members_.push_back(std::move(member));
}

const TDispMember* TDispatchTable::Find(DispId id) const {
  for (const TDispMember& m : members_) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

const TDispMember* TDispatchTable::Find(std::u16string_view name) const {
  std::string ansi;
  if (!NameToAnsi(name, ansi)) return nullptr;
  for (const TDispMember& m : members_) {
    if (text::SameText(m.name, ansi)) return &m;
  }
  return nullptr;
}

HResult TDispatchTable::GetIDsOfNames(std::u16string_view name, DispId& id) const {
  const TDispMember* m = Find(name);
  // A failed lookup overwrites the caller's id too.
  id = m ? m->id : DISPID_UNKNOWN;
  return m ? S_OK : DISP_E_UNKNOWNNAME;
}

HResult TDispatchTable::Invoke(TDispatchObject& self, DispId id, unsigned flags, TArguments& args,
                               Variant* result, ExcepInfo* excep) const {
  const TDispMember* m = Find(id);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  try {
    // Put flags are tested first, so a call that combines put with get is treated as a put.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      // With flags 8 (by reference alone) the property must have putByRef set; with 12 (both put
      // flags) any writable property will do.
      const bool byRefOnly = !(flags & DISPATCH_PROPERTYPUT);
      if (m->isMethod || !m->put || (byRefOnly && !m->putByRef)) return DISP_E_MEMBERNOTFOUND;
      if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
      m->put(self, args[0]);
      return S_OK;
    }
    Variant value;
    if (m->isMethod) {
      // A host's combined flags 3 pass here and also pass the property test below, so "call or
      // read" works for either kind of member.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      if (args.size() != m->argCount) return DISP_E_BADPARAMCOUNT;
      value = m->call(self, args);
    } else {
      if (!(flags & DISPATCH_PROPERTYGET) || !m->get) return DISP_E_MEMBERNOTFOUND;
      if (!args.empty()) return DISP_E_BADPARAMCOUNT;
      value = m->get(self);
    }
    // Written only after the member has succeeded; a failed call leaves the caller's variant as it
    // was.
    if (result) *result = std::move(value);
    return S_OK;
  } catch (const EVariantError& e) {
    // An argument the member cannot take: the platform's coercion status, not an exception.
    return e.Code();
  } catch (const EOleError& e) {
    Fill(excep, e.Code(), interfaceName_, e.what());
  } catch (const std::exception& e) {
    Fill(excep, E_UNEXPECTED, interfaceName_, e.what());
  } catch (...) {
    Fill(excep, E_UNEXPECTED, interfaceName_, StatusText(E_UNEXPECTED));
  }
  // Reached only from the handlers that fill excep, so this status tells the caller to look there
  // for the code and text.
  return DISP_E_EXCEPTION;
}

TDispatchObject::TDispatchObject() { ++g_liveObjects; }
TDispatchObject::~TDispatchObject() { --g_liveObjects; }
long TDispatchObject::LiveObjects() { return g_liveObjects.load(); }

HResult TDispatchObject::GetIDsOfNames(std::u16string_view name, DispId& id) const {
  return Table().GetIDsOfNames(name, id);
}

HResult TDispatchObject::Invoke(DispId id, unsigned flags, TArguments& args, Variant* result,
                                ExcepInfo* excep) {
  return Table().Invoke(*this, id, flags, args, result, excep);
}

bool TDispatchObject::Supports(const InterfaceId& iid) const {
  if (iid == IID_IUnknown || iid == IID_IDispatch) return true;
  const InterfaceId own = DispatchInterface();
  // The null test keeps an object without an interface of its own from claiming support for a null
  // id.
  return !own.IsNull() && iid == own;
}

TConnectionPoint* TDispatchObject::FindConnectionPoint(const InterfaceId&) { return nullptr; }

HResult TConnectionPoint::Advise(std::shared_ptr<IDispatch> sink, std::uint32_t& cookie) {
  // Cleared first, so a refused sink leaves 0, which is no valid cookie.
  cookie = 0;
  if (!sink) return E_POINTER;
  cookie = nextCookie_++;
  sinks_.emplace_back(cookie, std::move(sink));
  return S_OK;
}

HResult TConnectionPoint::Unadvise(std::uint32_t cookie) {
  const auto it =
      std::find_if(sinks_.begin(), sinks_.end(), [&](const auto& s) { return s.first == cookie; });
  if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
  sinks_.erase(it);
  return S_OK;
}

HResult TConnectionPoint::Fire(DispId id, TArguments& args) {
  // A copy: a handler may unadvise while the event is under way; the copy also keeps every
  // sink alive until it has returned.
  const auto sinks = sinks_;
  HResult first = S_OK;
  for (const auto& entry : sinks) {
    HResult hr;
    try {
      // All sinks share one args vector, which is how a change made by one reaches the next. No
      // ExcepInfo is passed, so only a sink's status survives, not its error text.
      hr = entry.second->Invoke(id, DISPATCH_METHOD, args, nullptr, nullptr);
    } catch (...) {
      hr = E_UNEXPECTED;
    }
    if (Failed(hr) && Succeeded(first)) first = hr;
  }
  return first;
}

HResult TFunctionSink::Invoke(DispId id, unsigned flags, TArguments& args, Variant* result,
                              ExcepInfo* excep) {
  if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  // An empty handler is allowed, and the event still counts as delivered.
  if (handler_) handler_(id, args);
  return S_OK;
}

namespace {

Variant Call(IDispatch& obj, std::string_view name, unsigned flags, TArguments& args) {
  DispId id = DISPID_UNKNOWN;
  HResult hr = obj.GetIDsOfNames(text::AnsiToWide(name), id);
  if (Failed(hr)) throw EOleError(hr, StatusText(hr));
  Variant result;
  ExcepInfo excep;
  hr = obj.Invoke(id, flags, args, &result, &excep);
  // Only this status comes with a filled ExcepInfo; the other failures get the general text for
  // their code.
  if (hr == DISP_E_EXCEPTION) throw EOleError(excep.code, text::WideToAnsi(excep.description));
  if (Failed(hr)) throw EOleError(hr, StatusText(hr));
  return result;
}

}  // namespace

Variant GetProperty(IDispatch& obj, std::string_view name) {
  TArguments none;
  return Call(obj, name, DISPATCH_PROPERTYGET, none);
}

void SetProperty(IDispatch& obj, std::string_view name, const Variant& value) {
  // The member works on this copy, so anything it writes back does not reach the caller's value.
  TArguments args{value};
  Call(obj, name, DISPATCH_PROPERTYPUT, args);
}

// The arguments are taken by value, so by-reference results are lost here; a caller that needs
// them must use Invoke with its own vector.
Variant CallMethod(IDispatch& obj, std::string_view name, TArguments args) {
  return Call(obj, name, DISPATCH_METHOD, args);
}

}  // namespace corvinel::com
