#pragma once
// The "Land" page of the criteria editor, built at run time from the county's land-field layout:
// one typed field per layout entry (an acreage selector for the sections), on the frame itself
// or on one page per tab. It moves a legal description between its fields and a TLand.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

class QTabWidget;

namespace corvinel {

class TLand;
class TLFOptions;
class TSearchManagerClient;
class TUberControl;
class TfraAcreage;

namespace rtl {
class TStringList;
}

// Land-field types with a meaning of their own.
inline constexpr uint8_t lftSections = 15;
inline constexpr uint8_t lftAutoChain = 21;
inline constexpr uint8_t lftTab = 255;

// One field of a tab.
struct TLF {
  TLF() = default;
  TLF(const TLF&) = delete;
  TLF& operator=(const TLF&) = delete;
  ~TLF();

  struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
  };
  uint8_t FieldType = 0;
  TRect Bounds;
  std::string Caption;
  int Index = 0;                   // position in its tab's list
  QPointer<TUberControl> Control;  // owned; null for the sections
  QPointer<TfraAcreage> Acreage;   // sections only; owned by the frame
  uint8_t Extra = 0;               // 0: built from the layout; else a view field's kind
};

struct TLFTab {
  std::vector<std::unique_ptr<TLF>> Fields;
  int TabIndex = 0;
  std::string Caption;
  QWidget* Sheet = nullptr;  // the page, or the frame itself with one tab
};

class TfraLand : public QWidget {
  Q_OBJECT

 public:
  explicit TfraLand(QWidget* parent = nullptr);
  ~TfraLand() override;

  std::vector<std::unique_ptr<TLFTab>> Tabs;
  QTabWidget* PageControl = nullptr;  // only with two tabs or more
  bool Quiet = false;                 // field changes do not reach the owner form
  QObject* OwnerForm = nullptr;       // the dialog told of changes (AnyChange); null: nobody

  // Builds tabs and fields anew from the layout; pick lists and the auto-chain settings come
  // through Client. Failures of the pick lists pass to the caller.
  void Build(const TLFOptions& LFOptions, TSearchManagerClient& Client, QObject* Form);
  // Shows a land on the tab its LandType names ("Invalid land tab." when none).
  void DisplayLand(const TLand& Land);
  // The tab shown into the land: LandType, its fields and the sections.
  void RetrieveLand(TLand& Land) const;
  // Takes over the land's values of the fields ValidateFields (Name=Value) names.
  void SetValidatedLand(const TLand& Land, const rtl::TStringList& ValidateFields);
  // The first tab's subdivision field reads "LOCATES".
  void Locates();
  // On every tab, the first field of the type gets the trimmed text.
  void SetFieldText(uint8_t FieldType, const std::string& Text);
  // The trimmed text of the first field of the type, tabs in order; empty when none exists.
  void GetField(uint8_t FieldType, std::string& Text) const;
  std::string GetField(uint8_t FieldType) const;

  // The field of a type on a tab (layout fields only); null when the tab has none.
  TLF* FindField(const TLFTab& Tab, uint8_t FieldType) const;
  TfraAcreage* FindAcreage(const TLFTab& Tab) const;
  // The tab RetrieveLand reads: the only one or the active page's.
  TLFTab& CurrentTab() const;

  // As large as the fields reach (with the pages' tabs), so that a scroll area round the frame
  // reaches every field.
  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 signals:
  // Every field change.
  void OnChange(corvinel::TfraLand* Sender);
  // A field change the owner form's criteria frame is to hear of (not Quiet, owner set).
  void AnyChange();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The tab of a land's LandType, its page made active.
  TLFTab& ChooseTab(const TLand& Land);
  // What the read-only twin changes.
  virtual int TopShift() const { return 0; }
  virtual void AddViewFields(TLFTab&, bool /*BeforeLayoutFields*/) {}
  virtual void FinishControl(TUberControl&) {}
  void FieldChanged();
  void FieldKeyDown(uint16_t& Key, Qt::KeyboardModifiers Shift);

 private:
  void Clear();
  // The bottom right corner the fields of a tab reach.
  static QSize Reach(const TLFTab& Tab);
  void MakeControl(TLF& Field, QWidget* Parent, TSearchManagerClient& Client);
};

}  // namespace corvinel
