#pragma once
// The "Address" page of the criteria editor: the fields of a property address, with fixed pick
// lists for the street direction, street type, unit type and state.
#include <string>

#include <QWidget>

class QComboBox;
class QLineEdit;
class QChar;

namespace corvinel {

class TAddress;

class TfraAddress : public QWidget {
  Q_OBJECT

 public:
  explicit TfraAddress(QWidget* parent = nullptr);

  // Controls to record and back. A list selects the entry equal to the value (ignoring case),
  // or nothing when none is; a list without a selection stores the empty text. Addressee,
  // PropAddress and RetAddress are left alone.
  void LoadAddress(const TAddress& Address);
  void StoreAddress(TAddress& Address) const;

  std::string GetStreetNo() const;
  void SetStreetNo(const std::string& Value);
  std::string GetStreetDirection() const;
  void SetStreetDirection(const std::string& Value);
  std::string GetStreetName() const;
  void SetStreetName(const std::string& Value);
  std::string GetStreetType() const;
  void SetStreetType(const std::string& Value);
  std::string GetUnitType() const;
  void SetUnitType(const std::string& Value);
  std::string GetUnitNumber() const;
  void SetUnitNumber(const std::string& Value);
  std::string GetCity() const;
  void SetCity(const std::string& Value);
  std::string GetState() const;
  void SetState(const std::string& Value);
  std::string GetZip() const;
  void SetZip(const std::string& Value);

  // A character typed into the zip field: control characters, digits and "-" pass, any other
  // becomes 0 (discarded). Pasted text is not filtered.
  static void edtZipKeyPress(QChar& Key);

  QLineEdit& edtStreetNo() const { return *edtStreetNo_; }
  QComboBox& cbStreetDirection() const { return *cbStreetDirection_; }
  QLineEdit& edtStreetName() const { return *edtStreetName_; }
  QComboBox& cbStreetType() const { return *cbStreetType_; }
  QComboBox& cbUnitType() const { return *cbUnitType_; }
  QLineEdit& edtUnitNumber() const { return *edtUnitNumber_; }
  QLineEdit& edtCity() const { return *edtCity_; }
  QComboBox& cbState() const { return *cbState_; }
  QLineEdit& edtZip() const { return *edtZip_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* edtStreetNo_;
  QComboBox* cbStreetDirection_;
  QLineEdit* edtStreetName_;
  QComboBox* cbStreetType_;
  QComboBox* cbUnitType_;
  QLineEdit* edtUnitNumber_;
  QLineEdit* edtCity_;
  QComboBox* cbState_;
  QLineEdit* edtZip_;
};

}  // namespace corvinel
