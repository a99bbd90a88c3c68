// Compiled into the programs that run Qt WebEngine (its tests, the host) when they are built
// with AddressSanitizer. The engine (Chromium inside libQt6WebEngineCore) is not built with the
// sanitizer and trips it in ways that are its own:
// - it frees some objects through a base class with a different size (new-delete-type-mismatch
//   on the engine's page teardown); the check has no suppression by library, so it is off in
//   these programs only;
// - it keeps process-lifetime singletons that LeakSanitizer reports at exit: suppressed for the
//   engine's library and the two system libraries it loads fonts and devices with, nothing else.
#if defined(__SANITIZE_ADDRESS__)

extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\n"
         "leak:libfontconfig.so\n"
         "leak:libudev.so\n";
}

#endif
