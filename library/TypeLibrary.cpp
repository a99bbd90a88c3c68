/*
 * Builds by value the description that the core unit hands to the COM server while the library
 * loads. Each row ties a class id to its dispatch interface; the first three rows also name an
 * event interface, and the other five leave that id and name empty.
 */
#include "library/ClassIds.h"
#include "library/Library.h"
#include "platform/com/Server.h"

namespace corvinel {

com::TTypeLibraryInfo CorvinelTypeLibrary() {
  using namespace corvinel::com;
  TTypeLibraryInfo lib;
  lib.name = "CorvinelLib";
  lib.libid = LIBID_CorvinelLib;
  // Major and minor become the version key under the library id in the registry: 1 and 0 give
  // "1.0", the key the registration test opens.
  lib.major = 1;
  lib.minor = 0;
  lib.helpString = "CorvinelLib Library";
  // The three controls with factories, then the five the library declares but cannot create.
  lib.coclasses = {
      {"SearchManager", CLSID_SearchManager, IID_ISearchManager, "ISearchManager",
       DIID_ISearchManagerEvents, "ISearchManagerEvents"},
      {"VelmorTiffViewer", CLSID_VelmorTiffViewer, IID_IVelmorTiffViewer, "IVelmorTiffViewer",
       DIID_IVelmorTiffViewerEvents, "IVelmorTiffViewerEvents"},
      {"OrderForm", CLSID_OrderForm, IID_IOrderForm, "IOrderForm", DIID_IOrderFormEvents,
       "IOrderFormEvents"},
      {"VelmorGrid", CLSID_VelmorGrid, IID_IVelmorGrid, "IVelmorGrid", {}, {}},
      {"PhoneBookSelect", CLSID_PhoneBookSelect, IID_IPhoneBookSelect, "IPhoneBookSelect", {}, {}},
      {"OrderStatus", CLSID_OrderStatus, IID_IOrderStatus, "IOrderStatus", {}, {}},
      {"AssesorDataForm", CLSID_AssesorDataForm, IID_IAssesorDataForm, "IAssesorDataForm", {}, {}},
      {"OrderLauncher", CLSID_OrderLauncher, IID_IOrderLauncher, "IOrderLauncher", {}, {}},
  };
  return lib;
}

}  // namespace corvinel
