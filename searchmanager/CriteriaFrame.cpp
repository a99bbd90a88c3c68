/*
 * Keeps the client and dialog given to display() as plain pointers, which it neither checks nor
 * frees.
 */
#include "searchmanager/CriteriaFrame.h"

namespace corvinel {

TfraCriteria::TfraCriteria(QWidget* parent) : QWidget(parent) { setObjectName("fraCriteria"); }

TfraCriteria::~TfraCriteria() = default;

void TfraCriteria::display(TSearchManagerClient& AClient, TfrmSearch* Dialog) {
  Client = &AClient;
  Search = Dialog;
}

void TfraCriteria::Retrieve() {}

}  // namespace corvinel
