// The controls linked into the library: each one's unit registration and the window of each
// one's objects. A control folder that is not built yet is left out.
#include <QWidget>

#include "library/Library.h"
#include "platform/com/Dispatch.h"
#include "platform/form/FormControl.h"

#ifdef HAVE_CORVINEL_SEARCHMANAGER
#include "searchmanager/SearchManagerImpl.h"
#endif
#ifdef HAVE_CORVINEL_ORDERFORM
#include "orderform/OrderForm.h"
#endif
#ifdef HAVE_CORVINEL_IMAGING
#include "imaging/VelmorTiffViewer.h"
#endif

namespace corvinel {

void RegisterControlUnits() {
#ifdef HAVE_CORVINEL_SEARCHMANAGER
  RegisterSearchManagerUnit();
#endif
#ifdef HAVE_CORVINEL_ORDERFORM
  RegisterOrderFormUnit();
#endif
#ifdef HAVE_CORVINEL_IMAGING
  RegisterViewerUnit();
#endif
}

QWidget* ControlWidget(com::TDispatchObject* object) {
  if (auto* control = dynamic_cast<ui::TFormControl*>(object)) return control->FormWindow();
  return dynamic_cast<QWidget*>(object);
}

}  // namespace corvinel
