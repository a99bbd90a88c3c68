#pragma once
// The HTTP host of the lookup service's web module: every request of any path goes to the
// module, one at a time, since lookups share the module's data sets.
#include <memory>

namespace corvinel::lookup {
class TwdmVelmorLookUp;
}  // namespace corvinel::lookup

namespace corvinel::tools {

class TLookUpServer {
 public:
  explicit TLookUpServer(lookup::TwdmVelmorLookUp& module);
  ~TLookUpServer();
  TLookUpServer(const TLookUpServer&) = delete;
  TLookUpServer& operator=(const TLookUpServer&) = delete;

  // Binds 127.0.0.1 (port 0: any free port) and serves on threads of its own; Exception when
  // it cannot.
  void Start(int port = 0);
  void Stop();  // safe to call twice
  int Port() const;

 private:
  struct TData;
  std::unique_ptr<TData> d_;
};

}  // namespace corvinel::tools
