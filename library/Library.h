#pragma once
// The library's own parts behind the entry points: the type library description, the load and
// unload of the units, and the record of what the load did.
#include <string>
#include <vector>

class QWidget;

namespace corvinel::com {
struct TTypeLibraryInfo;
class TDispatchObject;
}  // namespace corvinel::com

namespace corvinel {

// "CorvinelLib" with its eight controls (three of them creatable).
com::TTypeLibraryInfo CorvinelTypeLibrary();

// Adds the units of the controls linked in (stage Controls), before the load.
void RegisterControlUnits();
// The window of a control made by one of the factories; null when it has none.
QWidget* ControlWidget(com::TDispatchObject* object);

// Adds the library's own units and initializes every unit; false when a unit failed (the
// reason is in the load log and on stderr), and then the entry points refuse to work.
bool LoadLibraryUnits();
void UnloadLibraryUnits();  // once; later calls do nothing
// Registers the unload with atexit again (once), for the entry points to call: then it runs
// before the static objects of every linked unit are destroyed.
void ArmUnload();
bool Loaded();

// One line per thing the load and unload did. Also appended to the file named by the
// environment variable CORVINEL_LOAD_TRACE, so that the unload can be seen after dlclose.
void Trace(const std::string& line);
std::vector<std::string> LoadLog();

// The unattended answerer of message boxes and prompts (null UI layer: nothing to do).
void SetUnattended(bool on);
std::vector<std::string> TakeMessages();

}  // namespace corvinel
