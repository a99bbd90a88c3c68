/*
 * Implements a captioned input control that swaps its inner editor to suit its settings: a masked
 * edit, a memo, a combo box or a multi-select list, optionally doubled into a From/To pair.
 * Changing the field type or the pick-list settings discards the editors and builds new ones;
 * other setters adjust those in place. Key events pass through an event filter that applies case
 * and character rules before the editor sees them. Each text change leads to EditChange, which
 * refreshes validity and colour and then notifies listeners. Layout and grid snapping wait until
 * built_ is set.
 */
#include "searchmanager/criteria/UberControl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Number.h"
#include "platform/text/Text.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtText.h"

namespace corvinel {

namespace {

constexpr uint16_t kVkReturn = 13, kVkF5 = 116;
const QColor kInvalidColour(255, 255, 0);

// The mask letters that stand for input, as Qt's mask writes them.
char QtMaskLetter(char c) {
  // The digit letters swap meaning between the two notations: 0 is the required digit here but the
  // optional one in Qt, so 0 becomes 9 and 9 becomes 0. A result of 0 tells the caller that the
  // character is a literal.
  switch (c) {
    case '0': return '9';
    case '9': return '0';
    case '#': return '#';
    case 'L': return 'A';
    case 'l': return 'a';
    case 'A': return 'N';
    case 'a': return 'n';
    case 'C': return 'X';
    case 'c': return 'x';
    default: return 0;
  }
}

// Characters with a meaning of their own in a Qt mask; as literals they need a backslash in front.
bool QtSpecial(char c) {
  return std::string_view("AaNnXx90Dd#HhBb><!\\;[]{}").find(c) != std::string_view::npos;
}

// Pick-list entries in the order the editors show them.
QStringList Entries(const rtl::TStringList& items, bool sorted) {
  // Sorting is done on a copy, so the caller's list keeps its order and sorting can be switched
  // off again later.
  rtl::TStringList copy;
  copy.Assign(items);
  if (sorted) copy.SetSorted(true);
  QStringList out;
  for (int i = 0; i < copy.Count(); ++i) out << ui::ToQString(copy[i]);
  return out;
}

void SetBaseColour(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, colour);
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

}  // namespace

// Translates Qt keys into Windows virtual-key codes. Digits and letters have the same value in
// both, while function keys are offset: F5 gives 112 + 4 = 116. Keys without a mapping give 0,
// which callers take as no key to report.
uint16_t VirtualKeyOf(const QKeyEvent& Event) {
  const int k = Event.key();
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(112 + (k - Qt::Key_F1));
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
    return static_cast<uint16_t>(k);
  switch (k) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return kVkReturn;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; both are the same virtual key.
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
  }
}

// ---- TUMaskEdit ----

TUMaskEdit::TUMaskEdit(QWidget* parent) : QLineEdit(parent) {}

// Translates the mask into Qt's notation and records in literals_ what each shown position is.
// With a slash as date separator, "!99/99/0000;1;_" becomes "00/00/9999;_": the leading mark adds
// no position, and literals_ gets ten entries, zero for the eight digits and a slash at indexes 2
// and 5.
void TUMaskEdit::SetEditMask(const std::string& Mask) {
  editMask_ = Mask;
  literals_.clear();
  saveLiterals_ = true;
  char blank = '_';
  std::string mask = Mask;
  // "mask;save;blank": the last two fields are optional.
  const size_t first = mask.find(';');
  if (first != std::string::npos) {
    const std::string rest = mask.substr(first + 1);
    mask.resize(first);
    // Only a 0 in the second field drops the literals from the value; an empty field keeps the
    // default of saving them.
    if (!rest.empty()) saveLiterals_ = rest[0] != '0';
    const size_t second = rest.find(';');
    if (second != std::string::npos && second + 1 < rest.size()) blank = rest[second + 1];
  }
  std::string qt;
  for (size_t i = 0; i < mask.size(); ++i) {
    const char c = mask[i];
    // Adds one entry to literals_ for one shown character. The escaping backslash gets none,
    // because Qt does not display it; otherwise the indexes used in Text would drift.
    auto literal = [&](char l) {
      if (QtSpecial(l)) qt += '\\';
      qt += l;
      literals_ += l;
    };
    if (c == '\\' && i + 1 < mask.size()) literal(mask[++i]);
    else if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
      // The pair ends case conversion, which Qt writes as an exclamation mark; the second
      // character is skipped.
      qt += '!';
      ++i;
    } else if (c == '<' || c == '>') qt += c;
    else if (c == '!') continue;  // leading blanks are not kept apart here
    else if (c == '/') literal(rtl::Locale().DateSeparator);
    else if (c == ':') literal(rtl::Locale().TimeSeparator);
    else if (c == '_') literal(' ');
    else if (char q = QtMaskLetter(c)) {
      qt += q;
      // A zero marks a position the user types into.
      literals_ += '\0';
    } else literal(c);
  }
  if (qt.empty()) {
    // Empty literals_ is how Text and IsValid recognise an edit without a mask.
    literals_.clear();
    setInputMask(QString());
  } else {
    setInputMask(QString::fromLatin1(qt) + ";" + QChar(blank == ' ' ? '_' : blank));
  }
}

std::string TUMaskEdit::Text() const {
  // Without a mask the text needs no translation.
  if (literals_.empty()) return ui::FromQString(text());
  // Input positions as typed (a blank where nothing is), literals only when the mask keeps them.
  const std::string shown = ui::FromQString(displayText());
  const QChar blankChar = inputMask().section(';', -1).at(0);
  // The second string collects what an untouched field would give. When both are equal nothing was
  // typed, so a date field showing only its slashes reads as empty. With literals saved, a typed
  // 12/31/2024 comes back as it is; without them it is 12312024.
  std::string value, empty;
  for (size_t i = 0; i < literals_.size() && i < shown.size(); ++i) {
    if (literals_[i] != '\0') {
      if (saveLiterals_) {
        value += shown[i];
        empty += shown[i];
      }
      continue;
    }
    value += shown[i] == blankChar.toLatin1() ? ' ' : shown[i];
    empty += ' ';
  }
  return value == empty ? std::string() : value;
}

void TUMaskEdit::SetText(const std::string& Value) { setText(ui::ToQString(Value)); }

bool TUMaskEdit::IsValid() const {
  // An untouched field passes here, because whether a value is required is decided by
  // TUberControl. Otherwise Qt checks that the required positions are filled.
  if (literals_.empty() || Text().empty()) return true;
  return hasAcceptableInput();
}

// ---- TUComboBox ----

namespace {
// The keys a read-only pick discards: those that move the selection (in the drop-down list
// also the caret keys, which move it there too) and every typed character. Tab, Return,
// Escape and the edit's own shortcuts (select all, copy) still do their work.
bool Discarded(const QKeyEvent& Key, TComboBoxStyle Style) {
  switch (Key.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right: return Style == csDropDownList;
    default: break;
  }
  const QString text = Key.text();
  // Ctrl shortcuts get through because their text is empty or a control character, not a printable
  // one.
  return !text.isEmpty() && text.at(0).isPrint();
}
}  // namespace

TUComboBox::TUComboBox(QWidget* parent) : QComboBox(parent) { SetStyle(csDropDown); }

void TUComboBox::SetStyle(TComboBoxStyle Value) {
  style_ = Value;
  const bool editable = Value == csDropDown || Value == csSimple;
  if (editable != isEditable()) {
    setEditable(editable);
    if (editable) {
      // Each switch to an editable style creates a new line edit, so the filter and the read-only
      // state must be applied again.
      lineEdit()->installEventFilter(this);
      lineEdit()->setReadOnly(readOnly_);
    }
  }
}

void TUComboBox::SetReadOnly(bool Value) {
  if (style_ == csDropDown && lineEdit()) lineEdit()->setReadOnly(Value);
  readOnly_ = Value;
  // Only the mouse may not focus it: Tab still reaches it.
  setFocusPolicy(Value ? Qt::TabFocus : Qt::StrongFocus);
}

void TUComboBox::keyPressEvent(QKeyEvent* event) {
  if (readOnly_ && Discarded(*event, style_)) {
    // Accepted, so that the discarded key does not travel on to the parent widget.
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
}

void TUComboBox::mousePressEvent(QMouseEvent* event) {
  if (!readOnly_) QComboBox::mousePressEvent(event);
}
void TUComboBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!readOnly_) QComboBox::mouseReleaseEvent(event);
}
void TUComboBox::wheelEvent(QWheelEvent* event) {
  if (!readOnly_) QComboBox::wheelEvent(event);
}
void TUComboBox::showPopup() {
  // Also stops ways of opening the list that the key filter lets through, such as F4.
  if (!readOnly_) QComboBox::showPopup();
}

bool TUComboBox::eventFilter(QObject* watched, QEvent* event) {
  // Mouse and wheel events over the text part go to the line edit and would miss the overrides
  // above, so they are stopped here. Key presses that reach the edit follow the same rule as in
  // keyPressEvent.
  if (readOnly_ && watched == lineEdit()) {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (Discarded(*static_cast<QKeyEvent*>(event), style_)) return true;
        break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel: return true;
      default: break;
    }
  }
  return QComboBox::eventFilter(watched, event);
}

// ---- TUberControl ----

TUberControl::TUberControl(QWidget* parent) : QWidget(parent) {
  setMinimumSize(100, 25);
  captionLabel_ = new QLabel(this);
  captionLabel_->setObjectName("CaptionLabel");
  fromLabel_ = new QLabel("From", this);
  fromLabel_->setObjectName("FromLabel");
  fromLabel_->adjustSize();
  toLabel_ = new QLabel("To", this);
  toLabel_->setObjectName("ToLabel");
  toLabel_->adjustSize();
  // The constructor's field type is another than the one set, so the setter builds the editor.
  fieldType_ = uftMemo;
  SetFieldType(uftString);
  ui::Connect(qApp, &QApplication::focusChanged, this, &TUberControl::FocusChanged);
  // Set only once the labels and the editor exist, since LayoutEditors and the geometry events do
  // nothing before that.
  built_ = true;
  LayoutEditors();
}

TUberControl::~TUberControl() {
  // The child editors are destroyed after this body, and that can move the focus. Disconnecting
  // first keeps FocusChanged from running on a control that is half gone.
  built_ = false;
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// Creates an editor from the stored settings and returns it; the caller puts it into editor_ or
// toEditor_. Layout is held off meanwhile. The change signal is connected after the initial mask
// or entries are in place, so filling an editor does not count as a change by the user. An unknown
// kind gives null.
QWidget* TUberControl::CreateEditor(uint8_t Kind) {
  const bool wasBuilt = built_;
  built_ = false;
  QWidget* editor = nullptr;
  switch (Kind) {
    case ekMaskEdit: {
      auto* e = new TUMaskEdit(this);
      if (maxLength_ > 0) e->setMaxLength(maxLength_);
      e->setReadOnly(readOnly_);
      e->setContextMenuPolicy(contextMenuPolicy());
      if (!mask_.empty()) e->SetEditMask(mask_);
      ui::Connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
      editor = e;
      break;
    }
    case ekEdit: {
      auto* e = new QLineEdit(this);
      if (maxLength_ > 0) e->setMaxLength(maxLength_);
      e->setReadOnly(readOnly_);
      ui::Connect(e, &QLineEdit::textChanged, this, [this] { EditChange(); });
      editor = e;
      break;
    }
    case ekMemo: {
      auto* e = new QPlainTextEdit(this);
      e->setReadOnly(readOnly_);
      e->setTabChangesFocus(true);
      ui::Connect(e, &QPlainTextEdit::textChanged, this, [this] { EditChange(); });
      editor = e;
      break;
    }
    case ekCombo: {
      auto* e = new TUComboBox(this);
      e->SetStyle(pickListType_);
      e->addItems(Entries(items_, pickListSorted_));
      // Qt selects the first entry when an empty combo is filled; this returns it to no selection.
      e->setCurrentIndex(-1);
      if (e->lineEdit() && maxLength_ > 0) e->lineEdit()->setMaxLength(maxLength_);
      e->SetReadOnly(readOnly_);
      ui::Connect(e, &QComboBox::currentTextChanged, this, [this] { EditChange(); });
      editor = e;
      break;
    }
    case ekListBox: {
      auto* e = new QListWidget(this);
      e->setSelectionMode(QAbstractItemView::MultiSelection);
      e->addItems(Entries(items_, pickListSorted_));
      ui::Connect(e, &QListWidget::itemSelectionChanged, this, [this] { EditChange(); });
      editor = e;
      break;
    }
    default: break;
  }
  if (editor) {
    // Relies on editor_ being stored before the second editor is created: the first call sees no
    // editor_ and the second sees editor_ without toEditor_.
    editor->setObjectName(toEditor_ || !editor_ ? "Editor" : "ToEditor");
    editor->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && combo->lineEdit())
      combo->lineEdit()->installEventFilter(this);
    editor->show();
  }
  built_ = wasBuilt;
  return editor;
}

void TUberControl::FreeEditors() {
  // Deleted later: a key handler of the old editor may still be on the stack.
  for (QWidget* e : {editor_, toEditor_}) {
    if (!e) continue;
    // The old widget lives on until the event loop deletes it, so its events and signals are cut
    // off from this control now.
    e->removeEventFilter(this);
    e->disconnect(this);
    e->hide();
    e->setParent(nullptr);
    e->deleteLater();
  }
  editor_ = toEditor_ = nullptr;
  editorKind_ = toEditorKind_ = ekNone;
}

// Replaces the editors; text typed into the old ones is not carried over. Without a pick list only
// the memo type gets a memo, and the other types share the masked edit. With one, multiple choice
// in either drop-down style gives a list box, and the remaining cases give a combo.
void TUberControl::SetFieldType(TFieldType Value) {
  if (Value == fieldType_) return;
  FreeEditors();
  fieldType_ = Value;
  uint8_t kind;
  if (!pickList_) kind = Value == uftMemo ? ekMemo : ekMaskEdit;
  else if (multiList_ && (pickListType_ == csDropDown || pickListType_ == csDropDownList))
    kind = ekListBox;
  else kind = ekCombo;
  editor_ = CreateEditor(kind);
  editorKind_ = kind;
  if (range_) {
    toEditor_ = CreateEditor(kind);
    toEditor_->setObjectName("ToEditor");
    toEditorKind_ = kind;
  }
  setFocusProxy(editor_);
  // Forced, because the new editor needs its colour even when the validity has not changed.
  UpdateValid(true);
  LayoutEditors();
}

void TUberControl::RebuildEditor() {
  const TFieldType kept = fieldType_;
  // SetFieldType ignores an unchanged type, so a different one is stored first: string becomes
  // memo, and anything else becomes string.
  fieldType_ = kept == uftString ? uftMemo : uftString;
  SetFieldType(kept);
}

void TUberControl::SetPickList(bool Value) {
  if (Value == pickList_) return;
  pickList_ = Value;
  RebuildEditor();
}

void TUberControl::SetMultiList(bool Value) {
  if (Value == multiList_) return;
  multiList_ = Value;
  RebuildEditor();
}

void TUberControl::SetPickListType(TComboBoxStyle Value) {
  // Stored before any rebuild, since SetFieldType reads it to choose the kind: a list box switched
  // to csSimple comes back as a combo.
  pickListType_ = Value;
  if (editorKind_ == ekCombo) static_cast<TUComboBox*>(editor_)->SetStyle(Value);
  else if (editorKind_ == ekListBox) RebuildEditor();
}

void TUberControl::SetPickListSorted(bool Value) {
  pickListSorted_ = Value;
  for (QWidget* e : {editor_, toEditor_}) {
    if (auto* combo = qobject_cast<QComboBox*>(e)) {
      // The combo's text is kept across the refill and matched without regard to case. If it is
      // not among the entries, an editable combo still shows it, while a drop-down list ends with
      // no selection. Signals are blocked, so listeners do not see the clearing in between.
      const QString text = combo->currentText();
      const QSignalBlocker block(combo);
      combo->clear();
      combo->addItems(Entries(items_, Value));
      combo->setCurrentIndex(combo->findText(text, Qt::MatchFixedString));
      if (combo->isEditable()) combo->setEditText(text);
    } else if (auto* list = qobject_cast<QListWidget*>(e)) {
      list->clear();
      list->addItems(Entries(items_, Value));
    }
  }
}

void TUberControl::SetItems(const rtl::TStringList& Value) {
  items_.Assign(Value);
  SetPickListSorted(pickListSorted_);  // copies the list into a combo or list editor
}

void TUberControl::SetItems(std::initializer_list<const char*> Value) {
  rtl::TStringList list;
  for (const char* v : Value) list.Add(v);
  SetItems(list);
}

void TUberControl::SetRange(bool Value) {
  if (Value == range_) return;
  range_ = Value;
  if (Value) {
    // The second editor has the same kind as the first, so both halves of the range are read and
    // written alike.
    toEditor_ = CreateEditor(editorKind_);
    if (toEditor_) toEditor_->setObjectName("ToEditor");
    toEditorKind_ = editorKind_;
  } else if (toEditor_) {
    toEditor_->removeEventFilter(this);
    toEditor_->disconnect(this);
    toEditor_->setParent(nullptr);
    toEditor_->deleteLater();
    toEditor_ = nullptr;
    toEditorKind_ = ekNone;
  }
  LayoutEditors();
  UpdateValid(true);
}

void TUberControl::SetRequired(bool Value) {
  if (Value == required_) return;
  required_ = Value;
  UpdateValid(true);
}

void TUberControl::SetMask(const std::string& Value) {
  if (Value == mask_) return;
  // Kept even when the current editor takes no mask; CreateEditor applies it when a masked edit is
  // built later.
  mask_ = Value;
  if (editorKind_ != ekMaskEdit) return;
  for (QWidget* e : {editor_, toEditor_})
    if (auto* m = qobject_cast<TUMaskEdit*>(e)) m->SetEditMask(Value);
  UpdateValid(true);
}

void TUberControl::SetMaxLength(int Value) {
  for (QWidget* e : {editor_, toEditor_}) {
    // Zero or less means no limit of our own, which restores 32767, the default of QLineEdit.
    if (auto* line = qobject_cast<QLineEdit*>(e)) line->setMaxLength(Value > 0 ? Value : 32767);
    else if (auto* combo = qobject_cast<QComboBox*>(e); combo && combo->lineEdit())
      combo->lineEdit()->setMaxLength(Value > 0 ? Value : 32767);
  }
  maxLength_ = Value;
}

void TUberControl::SetReadOnly(bool Value) {
  for (QWidget* e : {editor_, toEditor_}) {
    if (auto* line = qobject_cast<QLineEdit*>(e)) line->setReadOnly(Value);
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(e)) memo->setReadOnly(Value);
    else if (auto* combo = qobject_cast<TUComboBox*>(e)) combo->SetReadOnly(Value);
  }
  readOnly_ = Value;
}

void TUberControl::SetCaption(const std::string& Value) {
  caption_ = Value;
  captionLabel_->setText(ui::ToQString(Value));
}

void TUberControl::SetCaptionWidth(int Value) {
  captionWidth_ = Value;
  LayoutEditors();
}

// ---- text ----

std::string TUberControl::EditorText(QWidget* editor, uint8_t kind) const {
  // The kind must belong to the editor, because the casts are unchecked. Selected list entries are
  // joined with a bar, as in "Deed|Lien"; the flag, not the length of the result, decides on the
  // separator, so an empty first entry still counts.
  switch (kind) {
    case ekEdit: return ui::FromQString(static_cast<QLineEdit*>(editor)->text());
    case ekMemo: return ui::FromQString(static_cast<QPlainTextEdit*>(editor)->toPlainText());
    case ekMaskEdit: return static_cast<TUMaskEdit*>(editor)->Text();
    case ekCombo: return ui::FromQString(static_cast<QComboBox*>(editor)->currentText());
    case ekListBox: {
      auto* list = static_cast<QListWidget*>(editor);
      std::string out;
      bool any = false;
      for (int i = 0; i < list->count(); ++i) {
        if (!list->item(i)->isSelected()) continue;
        out += (any ? "|" : "") + ui::FromQString(list->item(i)->text());
        any = true;
      }
      return out;
    }
    default: return {};
  }
}

std::string TUberControl::Text() const {
  if (!editor_) return {};
  std::string result = EditorText(editor_, editorKind_);
  if (fieldType_ == uftCurrency) result = StripCurrencyText(result);
  // Both halves are joined with two dashes: 5 and 9 give "5--9", and 5 alone gives "5--". With
  // both empty only the dashes remain, which is reported as no text.
  if (range_ && toEditor_) {
    std::string to = EditorText(toEditor_, toEditorKind_);
    if (fieldType_ == uftCurrency) to = StripCurrencyText(to);
    result += "--" + to;
    if (result == "--") result.clear();
  }
  return result;
}

void TUberControl::SetEditorText(QWidget* editor, uint8_t kind, const std::string& value) {
  // Blocked so that SetText can write both halves and then report a single change itself.
  const QSignalBlocker block(editor);
  const QString text = ui::ToQString(value);
  switch (kind) {
    case ekEdit: static_cast<QLineEdit*>(editor)->setText(text); break;
    case ekMemo: static_cast<QPlainTextEdit*>(editor)->setPlainText(text); break;
    case ekMaskEdit: static_cast<TUMaskEdit*>(editor)->SetText(value); break;
    case ekCombo: {
      auto* combo = static_cast<TUComboBox*>(editor);
      // The search ignores case, so an editable combo may pick "Deed" for "DEED"; its text is then
      // overwritten with the value exactly as given. In a drop-down list a text without a match
      // leaves the selection as it was.
      const int found = value.empty() ? -1 : combo->findText(text, Qt::MatchFixedString);
      if (found >= 0) combo->setCurrentIndex(found);
      if (combo->Style() != csDropDownList) {
        if (combo->currentText() != text) combo->setEditText(text);
      } else if (value.empty()) {
        combo->setCurrentIndex(-1);
      }
      break;
    }
    case ekListBox: {
      auto* list = static_cast<QListWidget*>(editor);
      // Bars are put around both the value and the entry so that only whole entries match:
      // "|Deed|Lien|" contains "|Lien|" but not "|Li|".
      const std::string all = "|" + value + "|";
      for (int i = 0; i < list->count(); ++i) {
        const std::string entry = "|" + ui::FromQString(list->item(i)->text()) + "|";
        list->item(i)->setSelected(all.find(entry) != std::string::npos);
      }
      break;
    }
    default: break;
  }
}

void TUberControl::SetText(const std::string& Value) {
  const bool editableCurrency = fieldType_ == uftCurrency && !readOnly_;
  // Setting the same text again does nothing and notifies no one. An editable currency field is
  // exempt, because Text returns the stripped number and entering or leaving must still change how
  // that number is shown.
  if (!editableCurrency && Value == Text()) return;
  std::string main = Value;
  const bool currencyFormatted = fieldType_ == uftCurrency && (!entering_ || readOnly_);
  if (range_) {
    // The first pair of dashes splits the range, so a negative upper bound survives: "-5---3"
    // gives "-5" and "-3".
    const size_t dash = Value.find("--");
    // Without "--" the whole value is the "From" part and "To" is emptied.
    main = Value.substr(0, dash);
    std::string to = dash == std::string::npos ? std::string() : Value.substr(dash + 2);
    if (currencyFormatted) to = FormatCurrencyText(to);
    if (toEditor_) SetEditorText(toEditor_, toEditorKind_, to);
  }
  if (currencyFormatted) main = FormatCurrencyText(main);
  if (editor_) SetEditorText(editor_, editorKind_, main);
  EditChange();
}

std::string TUberControl::FormatCurrencyText(const std::string& S) {
  if (S.empty()) return {};
  long double value;
  // Text that is not a number is shown as empty.
  if (!rtl::TryStrToFloat(S, value)) return {};
  return rtl::FloatToStrCurrency(value, 15, 2);
}

// Keeps digits, minus signs and points, and turns an opening parenthesis into a minus:
// "($1,234.50)" gives "-1234.50".
std::string TUberControl::StripCurrencyText(const std::string& S) {
  std::string out = !S.empty() && S[0] == '(' ? "-" : "";
  for (char c : S)
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') out += c;
  return out;
}

// ---- events ----

void TUberControl::EditChange() {
  // Validity is brought up to date first, so a listener to OnChange already sees the state that
  // belongs to the new text.
  UpdateValid(false);
  emit OnChange(this);
}

// The handler runs first and may set Key to 0, which also cancels the F5 shortcut. In a writable
// date field F5 enters today's date, in the second editor when the focus is there.
void TUberControl::EditKeyDown(QWidget* Sender, uint16_t& Key, Qt::KeyboardModifiers Shift) {
  if (OnKeyDown) OnKeyDown(*this, Key, Shift);
  if (readOnly_ || fieldType_ != uftDate || Key != kVkF5) return;
  QWidget* target = editor_;
  if (editor_ && !editor_->hasFocus() && toEditor_ &&
      (toEditor_->hasFocus() || Sender == toEditor_))
    target = toEditor_;
  const std::string today = rtl::FormatDateTime("mm/dd/yyyy", rtl::Date());
  if (auto* mask = qobject_cast<TUMaskEdit*>(target)) mask->setText(ui::ToQString(today));
  else if (auto* line = qobject_cast<QLineEdit*>(target)) line->setText(ui::ToQString(today));
  else if (auto* memo = qobject_cast<QPlainTextEdit*>(target))
    memo->setPlainText(ui::ToQString(today));
  else if (auto* combo = qobject_cast<QComboBox*>(target); combo && combo->isEditable())
    combo->setEditText(ui::ToQString(today));
}

void TUberControl::EditKeyUp(uint16_t& Key, Qt::KeyboardModifiers Shift) {
  if (OnKeyUp) OnKeyUp(*this, Key, Shift);
}

void TUberControl::EditKeyPress(char& Key) {
  if (CharCase == ecUpperCase && Key >= 'a' && Key <= 'z') Key = static_cast<char>(Key - 32);
  else if (CharCase == ecLowerCase && Key >= 'A' && Key <= 'Z') Key = static_cast<char>(Key + 32);
  // Made unsigned so that Latin-1 letters above 127, which may be negative as char, are still
  // subject to the filter.
  const unsigned char c = static_cast<unsigned char>(Key);
  // Control characters are left alone, so that Backspace, for one, keeps working in numeric
  // fields.
  if (c >= 32) {
    const bool digit = Key >= '0' && Key <= '9';
    bool admitted = true;
    switch (fieldType_) {
      case uftInteger: admitted = digit || Key == '-'; break;
      case uftNumeric: admitted = digit || Key == '.' || Key == '-'; break;
      case uftCurrency:
        admitted = digit || Key == '$' || Key == ',' || Key == '-' || Key == '.';
        break;
      default: break;
    }
    // Zero means the character is dropped. OnKeyPress still runs afterwards and sees that zero.
    if (!admitted) Key = 0;
  }
  if (OnKeyPress) OnKeyPress(*this, Key);
}

bool TUberControl::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // An altered key press sent below comes through this filter again; the flag lets it pass without
  // being handled twice.
  if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || resending_)
    return QWidget::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  QWidget* sender = qobject_cast<QWidget*>(watched);
  // Events from a combo's inner line edit are attributed to the combo, which is the widget stored
  // in editor_ or toEditor_.
  if (sender && sender != editor_ && sender != toEditor_) sender = sender->parentWidget();
  uint16_t vk = VirtualKeyOf(*key);
  if (type == QEvent::KeyRelease) {
    if (vk) EditKeyUp(vk, key->modifiers());
    // True only if the key had a code and the handler cleared it, which swallows the release.
    return vk == 0 && VirtualKeyOf(*key) != 0;
  }
  if (vk) {
    const uint16_t before = vk;
    EditKeyDown(sender, vk, key->modifiers());
    if (vk == 0 && before != 0) return true;
  }
  const QString text = key->text();
  // Keys without exactly one Latin-1 character, such as arrows, skip the character rules and go on
  // to the editor.
  if (text.size() != 1 || text.at(0).unicode() > 255) return QWidget::eventFilter(watched, event);
  char typed = static_cast<char>(text.at(0).toLatin1());
  const char original = typed;
  EditKeyPress(typed);
  if (typed == 0 && original != 0) return true;
  if (typed == original) return QWidget::eventFilter(watched, event);
  // The text of a key event cannot be changed in place, so a new event replaces it: with upper
  // case set, a typed "a" is dropped and "A" is sent. Delivery is synchronous, so the flag covers
  // just this event.
  QKeyEvent changed(QEvent::KeyPress, key->key(), key->modifiers(),
                    QString(QChar::fromLatin1(typed)), key->isAutoRepeat(),
                    static_cast<quint16>(key->count()));
  resending_ = true;
  QApplication::sendEvent(watched, &changed);
  resending_ = false;
  return true;
}

void TUberControl::FocusChanged(QWidget* old, QWidget* now) {
  // Only crossing the control's border counts, so moving between the From and To editors is
  // neither an enter nor an exit.
  const bool wasIn = old && (old == this || isAncestorOf(old));
  const bool isIn = now && (now == this || isAncestorOf(now));
  if (isIn && !wasIn) DoEnter();
  else if (wasIn && !isIn) DoExit();
}

void TUberControl::DoEnter() {
  if (editor_ && editor_->isEnabled() && !editor_->hasFocus() && isVisible()) editor_->setFocus();
  if (fieldType_ == uftCurrency && !readOnly_) {
    // The flag makes SetText leave the number unformatted for typing; DoExit sets the text again
    // without it, which restores the currency format.
    entering_ = true;
    SetText(Text());
    entering_ = false;
  }
}

void TUberControl::DoExit() {
  if (fieldType_ == uftCurrency && !readOnly_) SetText(Text());
}

// ---- validity ----

bool TUberControl::IsValid() const {
  if (!editor_) return true;
  // An empty value is judged only by whether one is required; the mask and date checks do not
  // apply to it.
  if (Text().empty()) return !required_;
  if (editorKind_ == ekMaskEdit) {
    if (!static_cast<TUMaskEdit*>(editor_)->IsValid()) return false;
    if (toEditorKind_ == ekMaskEdit && !static_cast<TUMaskEdit*>(toEditor_)->IsValid())
      return false;
  }
  if (fieldType_ == uftDate) {
    // The halves are checked separately and an empty one passes, so a range may be open at one
    // end. The mask only sees filled positions; the conversion also rejects dates such as
    // 02/30/2024.
    for (QWidget* e : {editor_, toEditor_}) {
      auto* mask = qobject_cast<TUMaskEdit*>(e);
      if (!mask) continue;
      const std::string text = mask->Text();
      rtl::TDateTime date;
      if (!text.empty() && !rtl::TryStrToDate(text, date)) return false;
    }
  }
  return true;
}

// OnValidChanged is emitted only when the state flips. Force repaints without a flip, for editors
// that have just been created or settings that have changed.
void TUberControl::UpdateValid(bool Force) {
  const bool now = IsValid();
  if (now != valid_) {
    valid_ = now;
    emit OnValidChanged(this);
    Recolour();
  } else if (Force) {
    Recolour();
  }
}

void TUberControl::Recolour() {
  const QColor colour = valid_ ? QApplication::palette().color(QPalette::Base) : kInvalidColour;
  for (QWidget* e : {editor_, toEditor_}) {
    // List boxes keep their own colour whatever the validity.
    if (!e || qobject_cast<QListWidget*>(e)) continue;
    SetBaseColour(e, colour);
    if (auto* combo = qobject_cast<QComboBox*>(e); combo && combo->lineEdit())
      SetBaseColour(combo->lineEdit(), colour);
  }
}

// ---- layout ----

void TUberControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!built_) return;
  // Snapping comes before layout because it can change both the control's size and the caption
  // width that the layout uses.
  SnapToGrid();
  LayoutEditors();
}

void TUberControl::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!built_) return;
  SnapToGrid();
  LayoutEditors();
}

void TUberControl::SetBounds(int Left, int Top, int Width, int Height) {
  setGeometry(Left, Top, Width, Height);
  if (!built_) return;
  // Done directly, because a hidden widget gets its resize event only when it is shown.
  SnapToGrid();
  LayoutEditors();
}

void TUberControl::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (built_) SnapToGrid();
}

void TUberControl::SnapToGrid() {
  // Setting the geometry below raises move and resize events that lead back here; the flag ends
  // that recursion.
  if (snapping_) return;
  snapping_ = true;
  // Rounds to the nearest grid line: with a grid of 8, 13 gives 17 / 8 * 8 = 16 and 11 gives 15 /
  // 8 * 8 = 8. A grid of zero turns snapping off for that axis and never reaches the division.
  auto snap = [](int v, int grid) { return (v + grid / 2) / grid * grid; };
  QRect r = geometry();
  if (GridX > 0) {
    r.moveLeft(snap(r.left(), GridX));
    r.setWidth(snap(r.width(), GridX));
    captionWidth_ = snap(captionWidth_, GridX);
  }
  if (GridY > 0) {
    r.moveTop(snap(r.top(), GridY));
    r.setHeight(snap(r.height(), GridY));
  }
  if (r != geometry()) setGeometry(r);
  snapping_ = false;
}

void TUberControl::LayoutEditors() {
  if (!built_) return;
  const int w = width(), h = height();
  fromLabel_->setVisible(range_);
  toLabel_->setVisible(range_);
  if (!range_) {
    fromLabel_->move(-300, fromLabel_->y());
    toLabel_->move(-300, toLabel_->y());
  }
  // Tall editors have the caption in a strip of 20 pixels above them instead of on the left.
  if (editorKind_ == ekMemo || editorKind_ == ekListBox) {
    captionLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    captionLabel_->setGeometry(0, 0, w, 20);
    if (editor_) editor_->setGeometry(0, 20, w, std::max(0, h - 20));
    return;
  }
  captionLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  captionLabel_->setGeometry(0, 0, captionWidth_, h);
  const int x = captionWidth_;
  if (range_) {
    fromLabel_->move(x, (h - fromLabel_->height()) / 2);
    const int fromRight = fromLabel_->x() + fromLabel_->width();
    // The 12 stands for three gaps of 4. With a width of 300, a caption of 80 and labels of 30 and
    // 15, the rest is 300 - 137 = 163: the first editor starts at 114 and is 77 wide, the To label
    // sits at 195, and the second editor takes 86 from 214.
    const int rest = w - (fromRight + toLabel_->width() + 12);
    if (editor_) editor_->setGeometry(fromRight + 4, 0, std::max(0, rest / 2 - 4), h);
    const int mainRight = fromRight + rest / 2;
    toLabel_->move(mainRight + 4, (h - toLabel_->height()) / 2);
    const int toRight = toLabel_->x() + toLabel_->width();
    if (toEditor_) toEditor_->setGeometry(toRight + 4, 0, std::max(0, w - toRight - 4), h);
  } else if (editor_) {
    editor_->setGeometry(x, 0, std::max(0, w - x), h);
  }
}

}  // namespace corvinel
