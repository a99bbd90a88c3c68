// Compiles and runs any text as a rule script: it must end in a value or in a corvinel::Exception,
// never in a crash, a hang or unbounded memory. Host functions of each kind are registered, as a
// rule registers its own, so calls, write-backs and handler errors are reached too.
//
// Build and run (clang, its own build dir):
//   cmake -S . -B build-fuzz -G Ninja -DCORVINEL_FUZZ=ON -DCORVINEL_TESTS=OFF \
//         -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_FLAGS="-O1 -g"
//   cmake --build build-fuzz --target fuzz_script
//   UBSAN_OPTIONS=halt_on_error=1 build-fuzz/script/fuzz_script -dict=script/fuzz/script.dict \
//         -max_len=4096 -len_control=0 CORPUS_DIR script/fuzz/corpus
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/rtl/Exception.h"
#include "script/Script.h"

using namespace corvinel;

namespace {

void AddHostFunctions(TScript& script) {
  script.AddExternalFunction(
      "FIELD", 2, [](TExternalFunction&, std::span<Variant* const> p, Variant& r) {
        const int32_t index = VarSubtract(*p[0], 1).ToInteger();
        const std::string name = p[1]->ToText();
        if (index < 0 || index > 9)
          throw Exception("List index out of bounds (" + std::to_string(index) + ")");
        if (name == "DATE") r = Variant::FromDate(38000 + index * 40.5);
        else if (name == "CONSIDERATION") r = Variant(rtl::Currency{index * 125000});
        else if (name == "DOC TYPE") r = Variant(index % 2 ? "DEED" : "MORTGAGE");
        else throw Exception("Field " + name + " not found in index collection.");
      });
  script.AddExternalFunction(
      "INDEX_COUNT", 0,
      [](TExternalFunction&, std::span<Variant* const>, Variant& r) { r = Variant(10); });
  script.AddExternalFunction("SWAP", 2,
                             [](TExternalFunction&, std::span<Variant* const> p, Variant& r) {
                               std::swap(*p[0], *p[1]);
                               r = Variant::Null();
                             });
  script.AddExternalFunction("NOHANDLER", 1, {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TScript script;
  TScriptLimits limits;
  limits.MaxSteps = 20'000;
  limits.MaxTextBytes = 4 << 20;
  script.SetLimits(limits);
  script.OnShowMessage = [](const std::string&) {};
  try {
    script.Compile(text);
  } catch (const Exception&) {
    // a compile error leaves what was built; running it must be safe too
  }
  AddHostFunctions(script);
  for (const char* name : {"", "F"}) {
    try {
      Variant result;
      script.Prepare();
      script.Execute(name, result);
      (void)result.Describe();
    } catch (const Exception&) {
    }
  }
  return 0;
}
