// The controls linked into the library: each one's unit registration and the window of each
// one's objects.
#include <QWidget>

#include "imaging/VelmorTiffViewer.h"
#include "library/Library.h"
#include "orderform/OrderForm.h"
#include "platform/com/Dispatch.h"
#include "platform/form/FormControl.h"
#include "searchmanager/SearchManagerImpl.h"

namespace corvinel {

void RegisterControlUnits() {
  RegisterSearchManagerUnit();
  RegisterOrderFormUnit();
  RegisterViewerUnit();
}

QWidget* ControlWidget(com::TDispatchObject* object) {
  if (auto* control = dynamic_cast<ui::TFormControl*>(object)) return control->FormWindow();
  return dynamic_cast<QWidget*>(object);
}

}  // namespace corvinel
