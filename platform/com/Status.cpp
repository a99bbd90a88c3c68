/*
 * Maps a COM status to the message that error objects and hosts get to see. Known codes have a
 * fixed text, and the rest fall through to their hexadecimal value, so the result is never empty.
 */
#include "platform/com/Status.h"

#include "platform/rtl/Number.h"

namespace corvinel::com {

std::string StatusText(HResult hr) {
  switch (hr) {
    case S_OK: return "The operation completed successfully.";
    case E_NOTIMPL: return "Not implemented.";
    case E_NOINTERFACE: return "No such interface supported.";
    case E_POINTER: return "Invalid pointer.";
    case E_FAIL: return "Unspecified error.";
    case E_UNEXPECTED: return "Catastrophic failure.";
    case E_OUTOFMEMORY:
      return "Not enough memory resources are available to complete this operation.";
    case E_INVALIDARG: return "The parameter is incorrect.";
    case DISP_E_MEMBERNOTFOUND: return "Member not found.";
    case DISP_E_TYPEMISMATCH: return "Type mismatch.";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_EXCEPTION: return "Exception occurred.";
    case DISP_E_OVERFLOW: return "Out of present range.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case CLASS_E_NOAGGREGATION:
      return "Class does not support aggregation (or class object is remote).";
    case CLASS_E_CLASSNOTAVAILABLE: return "ClassFactory cannot supply requested class.";
    case SELFREG_E_CLASS: return "Unable to register class.";
    case CO_E_CLASSSTRING: return "Invalid class string.";
    // The cast to unsigned gives the bit pattern of a negative status. Codes that have a constant
    // but no case end here too, such as CONNECT_E_NOCONNECTION and SELFREG_E_TYPELIB, which share
    // one value and so could not both be case labels.
    default: return "Error 0x" + rtl::IntToHex(static_cast<std::uint32_t>(hr), 8);
  }
}

}  // namespace corvinel::com
