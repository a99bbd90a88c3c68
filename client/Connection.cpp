/*
 * Moves connection settings between clients by member assignment: MailCopyOf reads a client into a
 * value, ApplyTo writes a value onto a client, and NewClient does the latter on a fresh one.
 */
#include "client/Connection.h"

#include "client/SearchManagerClient.h"
#include "core/Order.h"

namespace corvinel {

TConnection TConnection::MailCopyOf(const TSearchManagerClient& Source) {
  TConnection c;
  c.Compression = Source.Compression;
  c.LinkURI = Source.LinkURI;
  c.HomeURI = Source.HomeURI;
  c.County = Source.County;
  c.UserID = Source.UserID;
  c.UserName = Source.UserName;
  c.Ui = Source.Ui;
  return c;
}

void TConnection::ApplyTo(TSearchManagerClient& Client) const {
  Client.Compression = Compression;
  Client.LinkURI = LinkURI;
  Client.HomeURI = HomeURI;
  Client.County = County;
  Client.UserID = UserID;
  Client.UserName = UserName;
  Client.Ui = Ui;
  // The order must exist here; a value from MailCopyOf writes its four empty strings over these
  // fields.
  Client.Order->OrderInfo().OrderID() = OrderID;
  Client.Order->OrderInfo().Company() = Company;
  Client.Order->UserInfo().UID() = OrderUserID;
  Client.Order->UserInfo().UserName() = OrderUserName;
}

std::unique_ptr<TSearchManagerClient> TConnection::NewClient() const {
  auto client = std::make_unique<TSearchManagerClient>();
  ApplyTo(*client);
  return client;
}

}  // namespace corvinel
