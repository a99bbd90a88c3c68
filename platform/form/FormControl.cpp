/*
 * Gives form controls their shared properties, window handling, events and registration. A
 * control's static dispatch table is filled once through AddFormMembers, and its accessors receive
 * the control on every call, so they reach either the stored properties or the live window.
 * CreateForm has to run before WatchForm, which installs one event filter on the form and its
 * present children; that filter turns Qt events into calls on the control's sinks. DestroyForm
 * undoes both from the derived destructor. AddControlUnit ties the class factory to the loading
 * and unloading of the library's units.
 */
#include "platform/form/FormControl.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <mutex>
#include <set>
#include <string>
#include <type_traits>

#include "platform/rtl/Exception.h"
#include "platform/ui/QtText.h"

namespace corvinel::ui {

using com::Variant;

// ---------------------------------------------------------------------------------------------
// The font object

namespace {

// Font sizes the host may ask for, in points (beyond these a form cannot be drawn sensibly).
constexpr std::int32_t kMinFontSize = 1;
constexpr std::int32_t kMaxFontSize = 1638;

// Qt returns a non-positive pointSizeF when a font was set in pixels, and then the pixel size is
// converted. Adding 0.5 before the cast rounds to the nearest whole point: 13 pixels give 9.75, so
// 10, and 16 pixels give exactly 12.
std::int32_t PointSize(const QFont& f) {
  // The design fonts are given in pixels at 96 pixels per inch.
  const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
  return static_cast<std::int32_t>(points + 0.5);
}

// Used both for a direct write of Size and by AssignFont, so the two refuse the same values. The
// limits are inclusive: 1 and 1638 pass, 0 and 1639 throw.
std::int32_t CheckedSize(const Variant& v) {
  const std::int32_t size = v.ToInt32();
  if (size < kMinFontSize || size > kMaxFontSize)
    throw com::EOleError(com::E_INVALIDARG, "Invalid font size");
  return size;
}

// An embedded NUL is refused as well as an empty name; both throw before a font is changed.
QString CheckedName(const Variant& v) {
  const std::string name = v.ToAnsi();
  if (name.empty() || name.find('\0') != std::string::npos)
    throw com::EOleError(com::E_INVALIDARG, "Invalid font name");
  return ToQString(name);
}

// A live view of a widget's font, not a copy: nothing is cached, so two objects made for one
// widget read the same values and see each other's changes. The QPointer turns null when the
// widget is deleted, and Widget() checks it on each access.
class TFontObject : public com::TDispatchObject {
 public:
  explicit TFontObject(QWidget& widget) : widget_(&widget) {}

 protected:
  const com::TDispatchTable& Table() const override {
    // Built on first use and shared by all font objects, which is why the accessors take the
    // object as a parameter and capture none.
    static const com::TDispatchTable table = [] {
      using F = TFontObject;
      com::TDispatchTable t("Font");
      com::TDispatchBuilder<F>(t)
          .Property(
              "Name", 0, [](F& o) { return Variant::FromAnsi(FromQString(o.Font().family())); },
              [](F& o, const Variant& v) {
                // The capture is evaluated before Change runs, so a refused name throws before the
                // widget's font is even read.
                o.Change([name = CheckedName(v)](QFont& f) { f.setFamily(name); });
              })
          .Property(
              "Size", 2, [](F& o) { return Variant(PointSize(o.Font())); },
              [](F& o, const Variant& v) {
                o.Change([size = CheckedSize(v)](QFont& f) { f.setPointSize(size); });
              })
          .Property(
              "Bold", 3, [](F& o) { return Variant(o.Font().bold()); },
              [](F& o, const Variant& v) {
                o.Change([bold = v.ToBool()](QFont& f) { f.setBold(bold); });
              })
          .Property(
              "Italic", 4, [](F& o) { return Variant(o.Font().italic()); },
              [](F& o, const Variant& v) {
                o.Change([italic = v.ToBool()](QFont& f) { f.setItalic(italic); });
              });
      return t;
    }();
    return table;
  }

 private:
  QWidget& Widget() const {
    if (!widget_) throw Exception("The font's window no longer exists.");
    return *widget_;
  }
  QFont Font() const { return Widget().font(); }
  // Edits a copy of the current font and sets it back whole, so attributes the edit does not touch
  // survive. Changing Bold, for example, keeps the family and size.
  template <class Edit>
  void Change(Edit edit) {
    QFont f = Font();
    edit(f);
    Widget().setFont(f);
  }

  QPointer<QWidget> widget_;
};

}  // namespace

Variant FontObject(QWidget& widget) {
  return Variant(std::shared_ptr<com::IDispatch>(std::make_shared<TFontObject>(widget)));
}

// Reads through the dispatch interface only, so the source need not be a TFontObject.
void AssignFont(QWidget& widget, const Variant& font) {
  std::shared_ptr<com::IDispatch> source = font.ToDispatch();
  if (!source) throw com::EOleError(com::E_POINTER, "Invalid pointer");
  // Everything is read and checked first, so a bad source leaves the font untouched.
  const QString name = CheckedName(com::GetProperty(*source, "Name"));
  const std::int32_t size = CheckedSize(com::GetProperty(*source, "Size"));
  const bool bold = com::GetProperty(*source, "Bold").ToBool();
  const bool italic = com::GetProperty(*source, "Italic").ToBool();
  // Starting from the widget's own font keeps what the four properties do not cover, such as
  // underline.
  QFont f = widget.font();
  f.setFamily(name);
  // This replaces a pixel size by a point size. A form shaped with 13 pixels that is given Size 10
  // reports 10 points afterwards, and Qt's pixelSize() then returns -1.
  f.setPointSize(size);
  f.setBold(bold);
  f.setItalic(italic);
  widget.setFont(f);
}

// ---------------------------------------------------------------------------------------------
// The control

TFormControl::TFormControl(const com::InterfaceId& dispatchIid, const com::InterfaceId& eventsIid)
    : events_(eventsIid), dispatchIid_(dispatchIid) {}

// The pointer is to a member of the control, so it is valid only as long as the control lives. Any
// interface other than the control's event interface gives null.
com::TConnectionPoint* TFormControl::FindConnectionPoint(const com::InterfaceId& iid) {
  return iid == events_.Iid() ? &events_ : nullptr;
}

namespace {

// The cast is unchecked: a table filled by AddFormMembers may serve only classes derived from
// TFormControl.
TFormControl& Control(com::TDispatchObject& o) { return static_cast<TFormControl&>(o); }

// A property of the form's window.
template <class Get, class Put>
com::TDispMember WindowMember(const char* name, com::DispId id, const TFormMembers& m, Get get,
                              Put put) {
  com::TDispMember member;
  member.name = name;
  member.id = id;
  // The Form function is copied into the accessor, so the TFormMembers may go once the table is
  // built. It is called on each access, and a window that is gone therefore shows up as its
  // exception.
  member.get = [form = m.Form, get](com::TDispatchObject& o) { return get(form(Control(o))); };
  // Passing nullptr leaves put empty, which is how Active is declared without a writer.
  if constexpr (!std::is_same_v<Put, std::nullptr_t>)
    member.put = [form = m.Form, put](com::TDispatchObject& o, const Variant& v) {
      put(form(Control(o)), v);
    };
  return member;
}

}  // namespace

void TFormControl::AddFormMembers(com::TDispatchTable& t, const TFormMembers& m) {
  // A stored value of the standard properties; an enumerated value out of 0..last is refused.
  auto Stored = []<class V>(const char* name, com::DispId id, V TFormProperties::*field,
                            std::int32_t last = -1) {
    // The accessors capture a pointer to the member, not to a control's data; one table can thus
    // serve every instance, each with its own values.
    com::TDispMember member;
    member.name = name;
    member.id = id;
    member.get = [field](com::TDispatchObject& o) {
      const V& value = Control(o).formProperties_.*field;
      if constexpr (std::is_same_v<V, std::string>) return Variant::FromAnsi(value);
      else return Variant(value);
    };
    member.put = [field, last](com::TDispatchObject& o, const Variant& v) {
      V& value = Control(o).formProperties_.*field;
      if constexpr (std::is_same_v<V, std::string>) {
        value = v.ToAnsi();
      } else if constexpr (std::is_same_v<V, bool>) {
        value = v.ToBool();
      } else if constexpr (std::is_same_v<V, std::int16_t>) {
        value = v.ToInt16();
      } else {
        const std::int32_t number = v.ToInt32();
        // With last left at -1 the check is skipped, so PixelsPerInch takes whatever ToInt32
        // yields. AxBorderStyle passes 3, so 0 to 3 are stored, while -1 and 4 throw and keep the
        // old value.
        if (last >= 0 && (number < 0 || number > last))
          throw com::EOleError(com::E_INVALIDARG, "Invalid property value");
        value = number;
      }
    };
    return member;
  };
  // Uses isHidden rather than isVisible: a form embedded in a host window that is not shown yet
  // still reads as visible unless it was hidden itself.
  t.Add(WindowMember(
      "Visible", 1, m, [](QWidget& w) { return Variant(!w.isHidden()); },
      [](QWidget& w, const Variant& v) { w.setVisible(v.ToBool()); }));
  t.Add(Stored("AutoScroll", 2, &TFormProperties::AutoScroll));
  t.Add(Stored("AutoSize", 3, &TFormProperties::AutoSize));
  t.Add(Stored("AxBorderStyle", 4, &TFormProperties::AxBorderStyle, afbRaised));
  t.Add(WindowMember(
      "Caption", -518, m,
      [](QWidget& w) { return Variant::FromAnsi(FromQString(w.windowTitle())); },
      [](QWidget& w, const Variant& v) { w.setWindowTitle(ToQString(v.ToAnsi())); }));
  // Starts as a stored value; the reader and the writer are then replaced separately. A control
  // that gives only one of them leaves the other on formProperties_.Color.
  com::TDispMember color = Stored("Color", -501, &TFormProperties::Color);
  if (m.GetColor)
    color.get = [get = m.GetColor](com::TDispatchObject& o) { return get(Control(o)); };
  if (m.PutColor)
    color.put = [put = m.PutColor](com::TDispatchObject& o, const Variant& v) {
      put(Control(o), v);
    };
  t.Add(std::move(color));
  com::TDispMember font;
  font.name = "Font";
  font.id = -512;
  font.putByRef = true;
  font.get = [form = m.Form](com::TDispatchObject& o) { return FontObject(form(Control(o))); };
  // Assigning a font copies its four values into the window's font. The source object is not kept,
  // so later changes to it have no effect here.
  font.put = [form = m.Form](com::TDispatchObject& o, const Variant& v) {
    AssignFont(form(Control(o)), v);
  };
  t.Add(std::move(font));
  t.Add(Stored("KeyPreview", 5, &TFormProperties::KeyPreview));
  t.Add(Stored("PixelsPerInch", 6, &TFormProperties::PixelsPerInch));
  t.Add(Stored("PrintScale", 7, &TFormProperties::PrintScale, poPrintToFit));
  t.Add(Stored("Scaled", 8, &TFormProperties::Scaled));
  t.Add(WindowMember(
      "Active", 9, m, [](QWidget& w) { return Variant(w.isActiveWindow()); }, nullptr));
  t.Add(Stored("DropTarget", 10, &TFormProperties::DropTarget));
  t.Add(Stored("HelpFile", 11, &TFormProperties::HelpFile));
  t.Add(Stored("DoubleBuffered", 12, &TFormProperties::DoubleBuffered));
  com::TDispMember docked;
  docked.name = "VisibleDockClientCount";
  docked.id = 13;
  docked.get = [](com::TDispatchObject&) { return Variant(std::int32_t{0}); };
  t.Add(std::move(docked));
  t.Add(WindowMember(
      "Enabled", -514, m, [](QWidget& w) { return Variant(w.isEnabled()); },
      [](QWidget& w, const Variant& v) { w.setEnabled(v.ToBool()); }));
  t.Add(Stored("Cursor", 14, &TFormProperties::Cursor));
}

// ---------------------------------------------------------------------------------------------
// The form window

void ShapeForm(QWidget& Form, const TFormShape& Shape) {
  Form.setObjectName(Shape.Name);
  Form.setWindowTitle(Shape.Caption);
  // Both sizes must be positive: 320 by 0 resizes nothing.
  if (Shape.Width > 0 && Shape.Height > 0) Form.resize(Shape.Width, Shape.Height);
  QFont font("MS Sans Serif");
  font.setPixelSize(Shape.FontPixels);
  Form.setFont(font);
}

// Deletes no window, since formWindow_ is a non-owning QPointer. By this point the derived part is
// gone, so the derived destructor must already have called DestroyForm.
TFormControl::~TFormControl() = default;

QWidget* TFormControl::CreateForm(const TFormShape& Shape, QWidget* Form) {
  QWidget* form = Form ? Form : new QWidget;
  ShapeForm(*form, Shape);
  // Tracked through a QPointer, so a host that deletes its window along with the embedded form
  // leaves null here instead of a dangling pointer.
  formWindow_ = form;
  return form;
}

// Call it after CreateForm, as Watch dereferences the form, and after the children are made, as
// later ones get no filter. The filter object is made once and reused by later calls.
void TFormControl::WatchForm() {
  if (!formEvents_) formEvents_ = std::make_unique<TFormEvents>(*this);
  formEvents_->Watch(formWindow_.data());
}

// The order matters: sinks hear OnDestroy while a form not yet deleted by the host still exists,
// then the filter comes off so that tearing down the window forwards no further events. If the
// host was first, the QPointer is null and the delete does nothing.
void TFormControl::DestroyForm() {
  events_.Fire(evOnDestroy);
  if (formEvents_) formEvents_->Unwatch();
  delete formWindow_.data();
}

// ---------------------------------------------------------------------------------------------
// Registration

com::TCoClassInfo CoClassOf(const TControlClass& Class) {
  const std::string dispatchName = std::string("I") + Class.Name;
  return {Class.Name,   Class.Clsid,     Class.DispatchIid,
          dispatchName, Class.EventsIid, dispatchName + "Events"};
}

std::shared_ptr<com::TClassFactory> MakeControlFactory(const TControlClass& Class,
                                                       com::TClassFactory::TCreator Create) {
  com::TFactoryInfo info;
  info.clsid = Class.Clsid;
  info.className = Class.Name;
  info.description = std::string(Class.Name) + " Control";
  info.toolboxBitmap = Class.ToolboxBitmap;
  info.miscStatus = 0x12000;
  info.threading = com::TThreadingModel::Single;
  return std::make_shared<com::TClassFactory>(info, std::move(Create));
}

// The Class is captured by value, but its names are plain char pointers and must outlive the unit;
// string literals do.
void AddControlUnit(const TControlClass& Class, com::TClassFactory::TCreator Create,
                    std::function<void()> Init, std::function<void()> Fini) {
  static std::mutex lock;
  static std::set<std::string> added;
  {
    // Held only for the look-up, so Units().Add runs without this lock. The key is the class name,
    // and it stays in the set for the life of the process, even after the unit is unloaded.
    std::lock_guard<std::mutex> hold(lock);
    if (!added.insert(Class.Name).second) return;
  }
  com::Units().Add(
      Class.Unit, com::TUnitStage::Controls,
      [Class, Create = std::move(Create), Init = std::move(Init)] {
        if (Init) Init();
        // Create is copied, not moved, so that the same unit can build a new factory when it is
        // loaded again.
        com::Server().AddFactory(MakeControlFactory(Class, Create));
      },
      [clsid = Class.Clsid, Fini = std::move(Fini)] {
        com::Server().RemoveFactory(clsid);
        if (Fini) Fini();
      });
}

// ---------------------------------------------------------------------------------------------
// The form's events

class TFormEvents::TFilter : public QObject {
 public:
  explicit TFilter(TFormControl& control) : Control(control) {}

  TFormControl& Control;
  QPointer<QWidget> Root;
  // True while KeyPress sends a replacement, which passes through this same filter.
  bool ReplayingKey = false;

  // Returning true would stop the event from reaching its widget. Only a key press can do that;
  // the other events are reported and then handled by Qt as usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    com::TConnectionPoint& events = Control.Events();
    if (event->type() == QEvent::KeyPress) {
      // Children's keys reach the form only with KeyPreview.
      if (watched != Root && !Control.FormProperties().KeyPreview) return false;
      return KeyPress(watched, static_cast<QKeyEvent*>(event));
    }
    if (watched != Root || !events.HasSinks()) return false;
    switch (event->type()) {
      case QEvent::WindowActivate: events.Fire(evOnActivate); break;
      case QEvent::WindowDeactivate: events.Fire(evOnDeactivate); break;
      case QEvent::Paint: events.Fire(evOnPaint); break;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        // Only on the bare form: a child that passes the mouse on is not the form.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // childAt gives null where no child lies under the mouse. As a click is reported on
        // release, a double click reaches the sinks as OnClick, OnDblClick, OnClick.
        if (mouse->button() != Qt::LeftButton || Root->childAt(mouse->position().toPoint())) break;
        events.Fire(event->type() == QEvent::MouseButtonDblClick ? evOnDblClick : evOnClick);
        break;
      }
      default: break;
    }
    return false;
  }

  // Offers a typed character to the sinks and acts on what they leave in the argument. Starting
  // from 97 ("a"), 97 lets the original event through, 0 swallows it and 65 sends "A" in its
  // place.
  bool KeyPress(QObject* receiver, QKeyEvent* event) {
    com::TConnectionPoint& events = Control.Events();
    // Keys that produce no text, such as the arrows, are never offered. The ReplayingKey test
    // keeps a sink from being asked again about its own replacement.
    if (ReplayingKey || !events.HasSinks() || event->text().size() != 1) return false;
    const std::string ansi = FromQString(event->text());
    const auto code = static_cast<unsigned char>(ansi.empty() ? 0 : ansi[0]);
    com::TArguments args{Variant(static_cast<std::int16_t>(code))};
    events.Fire(evOnKeyPress, args);
    std::int16_t left = static_cast<std::int16_t>(code);
    try {
      left = args[0].ToInt16();
    } catch (const std::exception&) {
      return false;  // a value that is no key leaves the key as it was
    }
    // Only the low byte counts: 321 is 0x141 and becomes 65, while 256 becomes 0 and swallows the
    // key.
    const auto key = static_cast<unsigned char>(left & 0xFF);
    if (key == code) return false;
    if (key == 0) return true;  // the host swallowed the key
    // The host replaced the key: the receiver gets the new character instead.
    const QString replaced = ToQString(std::string(1, static_cast<char>(key)));
    // The key code is 0, so a receiver has to go by the text; the modifiers are those of the
    // original press.
    QKeyEvent substitute(QEvent::KeyPress, 0, event->modifiers(), replaced);
    ReplayingKey = true;
    // sendEvent returns only after the receiver has handled the event, so the flag covers exactly
    // the replay.
    QApplication::sendEvent(receiver, &substitute);
    ReplayingKey = false;
    return true;
  }
};

TFormEvents::TFormEvents(TFormControl& control) : filter_(std::make_unique<TFilter>(control)) {}

TFormEvents::~TFormEvents() { Unwatch(); }

// The form must not be null. Watching the same form again is harmless, because Qt moves an
// installed filter instead of adding it twice.
void TFormEvents::Watch(QWidget* form) {
  filter_->Root = form;
  form->installEventFilter(filter_.get());
  for (QWidget* child : form->findChildren<QWidget*>()) child->installEventFilter(filter_.get());
}

void TFormEvents::Unwatch() {
  QWidget* form = filter_->Root.data();
  // A deleted form took its children with it, so nothing is left to detach. Clearing Root below
  // makes a second call, such as the destructor's after DestroyForm, end here too.
  if (!form) return;
  form->removeEventFilter(filter_.get());
  for (QWidget* child : form->findChildren<QWidget*>()) child->removeEventFilter(filter_.get());
  filter_->Root.clear();
}

}  // namespace corvinel::ui
