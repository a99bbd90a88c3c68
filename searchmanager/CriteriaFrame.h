#pragma once
// The criteria editor's frame: one page per kind of search, the advanced options below, and the
// name look-up and preview. It edits the criteria it is given; the dialog hands it a copy.
#include <QWidget>

namespace corvinel {

class TCriteria;
class TLFOptions;
class TSearchManagerClient;
class TfrmSearch;

namespace rtl {
class TStringList;
}

class TfraCriteria : public QWidget {
  Q_OBJECT

 public:
  explicit TfraCriteria(QWidget* parent = nullptr);
  ~TfraCriteria() override;

  TfrmSearch* Search = nullptr;
  bool AdvancedShown = false;
  TSearchManagerClient* Client = nullptr;
  bool ValidationView = false;  // always false in this dialog
  TCriteria* Criteria = nullptr;  // not owned
  TLFOptions* LFOptions = nullptr;  // not owned
  const rtl::TStringList* ConveyanceTypes = nullptr;  // not owned
  const rtl::TStringList* EncumbranceTypes = nullptr;  // not owned
  bool LandValidated = false;

  // Criteria into the controls.
  void display(TSearchManagerClient& Client, TfrmSearch* Dialog);
  // The controls into Criteria: the active page's search type and one template record.
  void Retrieve();
};

}  // namespace corvinel
