#pragma once
// One labelled data-entry field whose editor follows its field type: a masked edit, a memo, a
// pick-list combo or a multi-select list, one or two of them (a "From"/"To" range). It filters
// keystrokes by type, formats currency, turns yellow while its value is invalid and snaps its
// position and size to a grid. The land screens make one per layout field at run time.
#include <cstdint>
#include <functional>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include "platform/rtl/StringList.h"

class QLabel;
class QKeyEvent;

namespace corvinel {

enum TFieldType : uint8_t {
  uftUuid,
  uftType,
  uftInteger,
  uftNumeric,
  uftCurrency,
  uftDate,
  uftTime,
  uftDateTime,
  uftString,
  uftParty,
  uftMemo
};

// The platform combo-box styles; only the drop-down styles take typed text.
enum TComboBoxStyle : uint8_t {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};

enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// The virtual key of a key event (13 Enter, 116 F5, 33 to 40 the page and arrow keys, letters
// and digits as their upper-case character); 0 when it has none.
uint16_t VirtualKeyOf(const QKeyEvent& Event);

// The masked edit. EditMask is written as "mask;save literals (0/1);blank" with the mask
// letters 0 (digit), 9 (digit or blank), # (digit, sign or blank), L/l (letter), A/a (letter or
// digit), C/c (any character; upper case required, lower case optional), > < <> (case), \ (the
// next character as it is), / and : (the locale's separators) and _ (a blank).
class TUMaskEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TUMaskEdit(QWidget* parent = nullptr);

  std::string EditMask() const { return editMask_; }
  void SetEditMask(const std::string& Mask);

  // The text; empty while only the mask's literal characters stand in it.
  std::string Text() const;
  void SetText(const std::string& Value);
  // True without a mask, with an empty Text, or with every required position filled.
  bool IsValid() const;

 private:
  std::string editMask_;
  bool saveLiterals_ = true;
  std::string literals_;  // per display position: the literal character, or 0 for input
};

// The pick-list drop-down; ReadOnly makes it ignore typing, the keys that move the selection
// and the mouse, which can neither drop it down nor focus it (Tab still does).
class TUComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TUComboBox(QWidget* parent = nullptr);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle Value);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void showPopup() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool readOnly_ = false;
  TComboBoxStyle style_ = csDropDown;
};

class TUberControl : public QWidget {
  Q_OBJECT

 public:
  // Kinds of editor.
  enum : uint8_t { ekNone = 0, ekEdit = 1, ekMaskEdit = 2, ekMemo = 3, ekCombo = 4, ekListBox = 5 };

  explicit TUberControl(QWidget* parent = nullptr);
  ~TUberControl() override;

  // ---- properties ----
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);
  // The pick-list entries; SetItems copies them into a combo or list editor at once.
  const rtl::TStringList& Items() const { return items_; }
  void SetItems(const rtl::TStringList& Value);
  void SetItems(std::initializer_list<const char*> Value);
  TFieldType FieldType() const { return fieldType_; }
  void SetFieldType(TFieldType Value);
  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& Value);
  int CaptionWidth() const { return captionWidth_; }
  void SetCaptionWidth(int Value);
  std::string Mask() const { return mask_; }
  void SetMask(const std::string& Value);
  bool Range() const { return range_; }
  void SetRange(bool Value);
  std::string DefaultValue;  // kept, used by nothing
  bool Required() const { return required_; }
  void SetRequired(bool Value);
  bool PickList() const { return pickList_; }
  void SetPickList(bool Value);
  TComboBoxStyle PickListType() const { return pickListType_; }
  void SetPickListType(TComboBoxStyle Value);
  bool PickListSorted() const { return pickListSorted_; }
  void SetPickListSorted(bool Value);
  TEditCharCase CharCase = ecNormal;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int Value);
  bool MultiList() const { return multiList_; }
  void SetMultiList(bool Value);
  int GridX = 8;  // 0 or less: no horizontal snapping
  int GridY = 4;  // 0 or less: no vertical snapping

  std::string Text() const;
  void SetText(const std::string& Value);

  // Places the control and snaps it to the grid at once (hidden or not); the editors follow.
  void SetBounds(int Left, int Top, int Width, int Height);

  // ---- events (sender: the control) ----
  std::function<void(TUberControl& Sender, uint16_t& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
  std::function<void(TUberControl& Sender, uint16_t& Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
  std::function<void(TUberControl& Sender, char& Key)> OnKeyPress;

  // ---- state ----
  bool Valid() const { return valid_; }
  bool IsValid() const;
  bool Entering() const { return entering_; }
  uint8_t EditorKind() const { return editorKind_; }
  uint8_t ToEditorKind() const { return toEditorKind_; }
  QWidget* Editor() const { return editor_; }
  QWidget* ToEditor() const { return toEditor_; }
  QLabel& CaptionLabel() const { return *captionLabel_; }
  QLabel& FromLabel() const { return *fromLabel_; }
  QLabel& ToLabel() const { return *toLabel_; }

  // The editors' handlers, also callable as the editors call them.
  void EditChange();
  void EditKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift);
  void EditKeyUp(uint16_t& Key, Qt::KeyboardModifiers Shift);
  void EditKeyPress(char& Key);
  // Focus entering and leaving the control (editable currency shown plain while inside).
  void DoEnter();
  void DoExit();

  static std::string FormatCurrencyText(const std::string& S);
  static std::string StripCurrencyText(const std::string& S);

 signals:
  void OnChange(corvinel::TUberControl* Sender);
  void OnValidChanged(corvinel::TUberControl* Sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* CreateEditor(uint8_t Kind);
  void FreeEditors();
  void RebuildEditor();
  void UpdateValid(bool Force);
  void Recolour();
  void LayoutEditors();
  void SnapToGrid();
  std::string EditorText(QWidget* editor, uint8_t kind) const;
  void SetEditorText(QWidget* editor, uint8_t kind, const std::string& value);
  void FocusChanged(QWidget* old, QWidget* now);

  bool entering_ = false;
  bool readOnly_ = false;
  rtl::TStringList items_;
  TFieldType fieldType_ = uftString;
  std::string caption_;
  int captionWidth_ = 100;
  std::string mask_;
  bool range_ = false;
  bool required_ = false;
  QLabel* captionLabel_ = nullptr;
  QLabel* fromLabel_ = nullptr;
  QLabel* toLabel_ = nullptr;
  QWidget* editor_ = nullptr;
  uint8_t editorKind_ = ekNone;
  QWidget* toEditor_ = nullptr;
  uint8_t toEditorKind_ = ekNone;
  bool pickList_ = false;
  bool built_ = false;
  TComboBoxStyle pickListType_ = csDropDown;
  bool pickListSorted_ = false;
  int maxLength_ = 0;
  bool multiList_ = false;
  bool valid_ = false;
  bool snapping_ = false;
  bool resending_ = false;  // a key event changed by the filter is on its way to the editor
};

}  // namespace corvinel
