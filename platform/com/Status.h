#pragma once
// COM status codes (HRESULT values) and the error that carries one through C++ code.
#include <cstdint>
#include <string>

#include "platform/rtl/Exception.h"

namespace corvinel::com {

using HResult = std::int32_t;

constexpr HResult MakeStatus(std::uint32_t bits) { return static_cast<HResult>(bits); }

constexpr HResult S_OK = 0;
constexpr HResult S_FALSE = 1;
constexpr HResult E_NOTIMPL = MakeStatus(0x80004001);
constexpr HResult E_NOINTERFACE = MakeStatus(0x80004002);
constexpr HResult E_POINTER = MakeStatus(0x80004003);
constexpr HResult E_FAIL = MakeStatus(0x80004005);
constexpr HResult E_UNEXPECTED = MakeStatus(0x8000FFFF);
constexpr HResult E_OUTOFMEMORY = MakeStatus(0x8007000E);
constexpr HResult E_INVALIDARG = MakeStatus(0x80070057);
constexpr HResult DISP_E_MEMBERNOTFOUND = MakeStatus(0x80020003);
constexpr HResult DISP_E_TYPEMISMATCH = MakeStatus(0x80020005);
constexpr HResult DISP_E_UNKNOWNNAME = MakeStatus(0x80020006);
constexpr HResult DISP_E_EXCEPTION = MakeStatus(0x80020009);
constexpr HResult DISP_E_OVERFLOW = MakeStatus(0x8002000A);
constexpr HResult DISP_E_BADPARAMCOUNT = MakeStatus(0x8002000E);
constexpr HResult CLASS_E_NOAGGREGATION = MakeStatus(0x80040110);
constexpr HResult CLASS_E_CLASSNOTAVAILABLE = MakeStatus(0x80040111);
constexpr HResult CONNECT_E_NOCONNECTION = MakeStatus(0x80040200);
constexpr HResult SELFREG_E_TYPELIB = MakeStatus(0x80040200);
constexpr HResult SELFREG_E_CLASS = MakeStatus(0x80040201);
constexpr HResult CO_E_CLASSSTRING = MakeStatus(0x800401F3);

// The system's text of a status ("Member not found."), or "Error 0x80041234" when it has none.
std::string StatusText(HResult hr);

constexpr bool Succeeded(HResult hr) { return hr >= 0; }
constexpr bool Failed(HResult hr) { return hr < 0; }

// An exception with a COM status: a member that throws it returns this status to the host
// (any other exception returns E_UNEXPECTED), with the message as the error text.
class EOleError : public Exception {
 public:
  EOleError(HResult code, const std::string& message) : Exception(message), code_(code) {}
  HResult Code() const { return code_; }

 private:
  HResult code_;
};

// A value that does not convert to the type asked for (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW).
class EVariantError : public EOleError {
 public:
  using EOleError::EOleError;
};

}  // namespace corvinel::com
