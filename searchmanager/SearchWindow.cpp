/*
 * Builds the search dialog around one criteria frame, made with the dialog as Qt parent and so
 * freed with it.
 */
#include "searchmanager/SearchWindow.h"

#include "searchmanager/CriteriaFrame.h"

namespace corvinel {

TfrmSearch::TfrmSearch(QWidget* parent) : QDialog(parent), fraCriteria_(new TfraCriteria(this)) {
  setObjectName("frmSearch");
}

TfrmSearch::~TfrmSearch() = default;

bool TfrmSearch::ShowSearch(TCriteria&, TLFOptions*, TSearchManagerClient&) { return false; }

}  // namespace corvinel
