#pragma once
// The connection a service client starts with: where the service is, who asks, and the order its
// requests name. Each control fills one from its own properties and makes its client from it; a
// mail thread's client copies the part of its sender's that a mail needs.
#include <cstdint>
#include <memory>
#include <string>

namespace corvinel {

class TSearchManagerClient;
namespace ui {
class IUi;
}

struct TConnection {
  uint8_t Compression = 0;  // 0 = none, 1 = zlib
  std::string LinkURI;      // the county's service
  std::string HomeURI;      // the central service
  std::string County;
  std::string UserID;
  std::string UserName;   // the user the client's events name
  ui::IUi* Ui = nullptr;  // null: the process-wide UI services
  // The order's info: its OrderID and Company go into every request URL.
  std::string OrderID;
  std::string Company;
  // The order's user info (empty: the order names no user).
  std::string OrderUserID;
  std::string OrderUserName;

  // What a mail thread's client takes of Source: the compression switch, both addresses, the
  // county, the user and the UI services. No order, so its MAIL URL carries empty OrderID and
  // Company parameters.
  static TConnection MailCopyOf(const TSearchManagerClient& Source);

  // Sets every field above on Client (a new client, or one that has not been used yet).
  void ApplyTo(TSearchManagerClient& Client) const;
  std::unique_ptr<TSearchManagerClient> NewClient() const;
};

}  // namespace corvinel
