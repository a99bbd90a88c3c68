#pragma once
// What every form control (search manager, image viewer, order list) has in common: the
// standard properties and events of a form, the same names and dispids in each control, and
// the connection point of its event interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QPointer>

#include "platform/com/Dispatch.h"
#include "platform/com/Server.h"

class QWidget;

namespace corvinel::ui {

// Dispids of the standard form events in each control's event interface.
enum TFormEvent : com::DispId {
  evOnActivate = 1,
  evOnClick = 2,
  evOnCreate = 3,
  evOnDblClick = 5,
  evOnDestroy = 6,
  evOnDeactivate = 7,
  evOnKeyPress = 11,
  evOnPaint = 16,
};

// Border styles and print scales of the standard properties.
enum TxActiveFormBorderStyle : std::int32_t {
  afbNone = 0,
  afbSingle = 1,
  afbSunken = 2,
  afbRaised = 3
};
enum TxPrintScale : std::int32_t { poNone = 0, poProportional = 1, poPrintToFit = 2 };

// Standard properties kept for the host (they have no effect on a Qt form).
struct TFormProperties {
  bool AutoScroll = false, AutoSize = false, KeyPreview = false, Scaled = false;
  bool DropTarget = false, DoubleBuffered = false;
  std::int32_t AxBorderStyle = afbNone, PixelsPerInch = 96, PrintScale = poProportional;
  std::int32_t Color = static_cast<std::int32_t>(0x8000000Fu);  // the button face colour
  std::int16_t Cursor = 0;
  std::string HelpFile;
};

class TFormControl;
class TFormEvents;

// What a control's form window starts with: object name, caption, size and the pixel size of
// its "MS Sans Serif" font. A size of 0 leaves the window to its contents.
struct TFormShape {
  const char* Name;
  const char* Caption;
  int Width = 0;
  int Height = 0;
  int FontPixels = 13;
};

// Gives a form window (a control's form or a dialog) its shape.
void ShapeForm(QWidget& Form, const TFormShape& Shape);

// A control class as the library registers it. Name is the coclass name; the interfaces are
// named I<Name> and I<Name>Events, the class key's description "<Name> Control".
struct TControlClass {
  const char* Name;
  com::ClassId Clsid;
  com::InterfaceId DispatchIid;
  com::InterfaceId EventsIid;
  const char* Unit;  // the unit that adds the class factory
  int ToolboxBitmap = 1;
};

// The coclass as the type library declares it.
com::TCoClassInfo CoClassOf(const TControlClass& Class);
// The control's class factory (single-threaded, miscellaneous status 0x12000).
std::shared_ptr<com::TClassFactory> MakeControlFactory(const TControlClass& Class,
                                                       com::TClassFactory::TCreator Create);
template <class T>
com::TClassFactory::TCreator CreatorOf() {
  return [] { return std::shared_ptr<com::TDispatchObject>(std::make_shared<T>()); };
}
// Adds the control's unit (stage Controls) to com::Units(): at load Init, then the class
// factory; at unload the factory goes (so the library can be loaded again in the same
// process), then Fini. A second call for the same class does nothing.
void AddControlUnit(const TControlClass& Class, com::TClassFactory::TCreator Create,
                    std::function<void()> Init = {}, std::function<void()> Fini = {});

// How the standard members reach a control's window, and the members a control keeps its own
// way. A Color left empty reads and writes the stored value. The Font is always the window's
// font, as a font object (see FontObject).
struct TFormMembers {
  using TGet = std::function<com::Variant(TFormControl&)>;
  using TPut = std::function<void(TFormControl&, const com::Variant&)>;
  std::function<QWidget&(TFormControl&)> Form;  // throws when the window is gone
  TGet GetColor;
  TPut PutColor;
};

// The font of a widget as a dispatch object: Name (0), Size in points (2), Bold (3), Italic (4),
// each read from and written to the widget's font at the time. The object holds no widget
// alive: once the widget is gone it throws corvinel::Exception.
com::Variant FontObject(QWidget& widget);

// Gives the widget the Name, Size, Bold and Italic of a font dispatch (a FontObject of any
// control, or one the host made). E_POINTER for an empty reference; an odd name or size is
// refused with E_INVALIDARG and leaves the font as it was.
void AssignFont(QWidget& widget, const com::Variant& font);

// Base of the form controls: its own dispatch interface, one outgoing event interface, and
// the standard properties.
class TFormControl : public com::TDispatchObject {
 public:
  ~TFormControl() override;
  com::TConnectionPoint* FindConnectionPoint(const com::InterfaceId& iid) override;
  com::TConnectionPoint& Events() { return events_; }
  const TFormProperties& FormProperties() const { return formProperties_; }
  // The form window: embed it in the host's window; null once the host has deleted it.
  QWidget* FormWindow() const { return formWindow_.data(); }

 protected:
  TFormControl(const com::InterfaceId& dispatchIid, const com::InterfaceId& eventsIid);
  com::InterfaceId DispatchInterface() const override { return dispatchIid_; }

  // Makes the control's form window: Form (a form class of the control's own) or else a bare
  // window, given its shape. The control owns it until the host's window takes it along.
  QWidget* CreateForm(const TFormShape& Shape, QWidget* Form = nullptr);
  // Forwards the events of the bare form and of the children it has now to the sinks (see
  // TFormEvents); for a form class that does not fire them itself.
  void WatchForm();
  // Fires OnDestroy, then deletes the form window unless the host already did. The control's
  // destructor calls it first, while everything the form's children use is still there.
  void DestroyForm();

  // Adds the standard form members to a control's table, in the order of its interface.
  static void AddFormMembers(com::TDispatchTable& table, const TFormMembers& members);

  com::TConnectionPoint events_;
  TFormProperties formProperties_;

 private:
  com::InterfaceId dispatchIid_;
  QPointer<QWidget> formWindow_;
  std::unique_ptr<TFormEvents> formEvents_;
};

// Forwards the events of a control's bare form (activation, paint, a click or double click on
// no child, a typed character) to the control's sinks. Keys typed in a child reach the host
// only with KeyPreview; a sink may change the key (by reference) or swallow it with 0.
class TFormEvents {
 public:
  explicit TFormEvents(TFormControl& control);
  ~TFormEvents();
  TFormEvents(const TFormEvents&) = delete;
  TFormEvents& operator=(const TFormEvents&) = delete;

  // Watches the form and every child it has now; Unwatch stops it (before the form goes).
  void Watch(QWidget* form);
  void Unwatch();

 private:
  class TFilter;
  std::unique_ptr<TFilter> filter_;
};

}  // namespace corvinel::ui
