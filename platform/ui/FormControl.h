#pragma once
// What every form control (search manager, image viewer, order list) has in common: the
// standard properties and events of a form, the same names and dispids in each control, and
// the connection point of its event interface.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/Dispatch.h"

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
  afbNone = 0, afbSingle = 1, afbSunken = 2, afbRaised = 3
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

// How the standard members reach a control's window, and the members a control keeps its own
// way. A Color left empty reads and writes the stored value. The Font is always the window's
// font, as a font object (see FontObject).
struct TFormMembers {
  using Get = std::function<com::Variant(TFormControl&)>;
  using Put = std::function<void(TFormControl&, const com::Variant&)>;
  std::function<QWidget&(TFormControl&)> Form;  // throws when the window is gone
  Get GetColor;
  Put PutColor;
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
class TFormControl : public com::DispatchObject {
 public:
  com::ConnectionPoint* FindConnectionPoint(const com::InterfaceId& iid) override;
  com::ConnectionPoint& Events() { return events_; }
  const TFormProperties& FormProperties() const { return formProperties_; }

 protected:
  TFormControl(const com::InterfaceId& dispatchIid, const com::InterfaceId& eventsIid);
  com::InterfaceId DispatchInterface() const override { return dispatchIid_; }

  // Adds the standard form members to a control's table, in the order of its interface.
  static void AddFormMembers(com::DispatchTable& table, const TFormMembers& members);

  com::ConnectionPoint events_;
  TFormProperties formProperties_;

 private:
  com::InterfaceId dispatchIid_;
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
