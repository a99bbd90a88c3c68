#pragma once
// The body of "Validate Land": the lands of the first validation index record, one at a time,
// in the read-only land view.
#include <cstdint>

#include <QWidget>

class QTabWidget;

namespace corvinel {

class TCriteria;
class TLFOptions;
class TSearchManagerClient;
class TVIndexes;
class TfraLandVL;
class TfrmVLMain;

class TfraVLMain : public QWidget {
  Q_OBJECT

 public:
  explicit TfraVLMain(QWidget* parent = nullptr);

  TfrmVLMain* OwnerForm = nullptr;
  TSearchManagerClient* Client = nullptr;
  int32_t LandIndex = 0;
  // The caller's; not owned.
  const TCriteria* Criteria = nullptr;
  const TVIndexes* Indexes = nullptr;
  const TLFOptions* LFOptions = nullptr;

  // Builds the view from the layout and shows the first land. "Invalid land tab." passes out.
  void Display(TSearchManagerClient& AClient, TfrmVLMain& Window);
  void AnyChange();
  void EnableDisable();
  void btnFirstLandClick();
  void btnPrevLandClick();
  void btnNextLandClick();
  void btnLastLandClick();

  QTabWidget& tabSearch() const { return *tabSearch_; }
  QWidget& tsLand() const { return *tsLand_; }
  TfraLandVL& fraLand() const { return *fraLand_; }

 private:
  int LandCount() const;
  void ShowLand(int32_t Index);

  QTabWidget* tabSearch_;
  QWidget* tsLand_;
  TfraLandVL* fraLand_;
};

}  // namespace corvinel
