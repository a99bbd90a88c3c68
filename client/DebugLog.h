#pragma once
// The trace writer: a short-lived object made around a user action. Each Log call appends one
// line to "SearchManagerThick.log" and closes the file again, so the log can be read while the
// host runs. Tracing never breaks the user's work: an unreadable switch reads as off and a
// file that cannot be written loses the line, nothing more.
#include <string>
#include <string_view>

namespace corvinel {

class TDebuggingModule {
 public:
  // Reads the switch "IsInDebug" (section "CORVINEL" of "corvnl.ini" in the profile folder or
  // the Windows folder). Touches no other file.
  TDebuggingModule();

  // Appends "<date time>: <message>" CR LF when Enabled; does nothing otherwise.
  void Log(std::string_view message);

  std::string LogFileName;  // real path of the log file, recomputed by every Log call
  bool Enabled = false;     // callers may overwrite it (New Search sets it from the settings)
  std::string ProfileDir;   // the profile folder found by the last Log call, or empty

  // "UseProfile" under HKLM "SOFTWARE\Velmor\Corvinel\Citrix", when "TRUE": the profile folder
  // as Windows text with a trailing "\" ("UserProfile" from the environment, else the mapped
  // profile folder); otherwise "".
  static std::string GetProfileDir();
  // "ProgramFilesDir" under HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion" with a trailing
  // "\", or "C:\Program Files\" when missing or shorter than 10 characters.
  static std::string GetProgramFilesDir();

 private:
  void UpdateLogFileName();
};

}  // namespace corvinel
