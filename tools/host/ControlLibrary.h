#pragma once
// The controls' library loaded with dlopen, as a host that embeds the controls loads it: its
// class objects by class id, its host services, and unloading once nothing of it is held.
#include <memory>
#include <string>

#include "platform/com/ComAdapter.h"

namespace corvinel::tools {

class TControlLibrary {
 public:
  // False, with the reason on stderr, when the file does not load or lacks the entry points.
  bool Open(const std::string& file);
  // Unloads only when the library says nothing of it is held any more.
  void Close();
  // The control of a class, or null with the reason printed.
  std::shared_ptr<com::IControlHandle> Create(const com::ClassId& clsid, const char* name);
  // Valid between a successful Open and Close.
  com::IHostServices& Host() const { return *host_; }

 private:
  void* handle_ = nullptr;
  TDllGetClassObjectProc getClassObject_ = nullptr;
  TDllCanUnloadNowProc canUnloadNow_ = nullptr;
  com::IHostServices* host_ = nullptr;
};

}  // namespace corvinel::tools
