// The page text reader on arbitrary bytes: it fails only with its parse message; a page it read
// writes a text that reads back to the same text; hit tests, selections and form recognition on
// whatever geometry and readings the text held finish without a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imaging/ocr/FormRecognition.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace corvinel;

// Forms on, one template found by text and markers, one by position.
void SetUpForms() {
  OCRSettings.RecognizeForms = true;
  OCRSettings.FormScoreThreshold = 10;
  TOCRFormTemplate* deed = OCRForms.Add();
  deed->Name = "DEED";
  deed->TextMatching = true;
  deed->Anchors = {{{}, "GRANT DEED"}, {{}, ""}, {{}, "GRANTOR"}};
  deed->FieldOrder = {8, 9, 34, 0};
  deed->Fields[7].StartMarkers.Add("GRANTOR:");
  deed->Fields[7].EndMarkers.Add(" GRANTEE");
  deed->Fields[8].StartMarkers.Add("GRANTEE:");
  deed->Fields[8].EndMarkers.Add("LEGAL");
  deed->Fields[33].StartMarkers.Add(" LEGAL");
  deed->Fields[33].EndMarkers.Add("");
  TOCRFormTemplate* plat = OCRForms.Add();
  plat->Name = "PLAT";
  plat->Anchors = {{{0, 0, 500, 100}, "PLAT"}, {{-2147483647 - 1, 0, 2147483647, 10}, "MAP"}};
}

int32_t Int32At(const uint8_t* data, size_t size, size_t at) {
  uint32_t v = 0;
  if (size >= 4) std::memcpy(&v, data + (at % (size - 3)), 4);
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpForms(), true);
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  TOCRFormPage page;
  try {
    page.LoadText(text);
  } catch (const Exception& e) {
    if (std::string(e.what()).rfind("Error Parsing OCR: ", 0) != 0) std::abort();
    return 0;
  }
  const std::string saved = page.SaveText();
  TOCRFormPage again;
  again.LoadText(saved);  // what the page wrote is always readable
  if (again.SaveText() != saved) std::abort();

  for (int mode = 0; mode <= 2; ++mode) {
    const TPoint p{Int32At(data, size, size_t(mode) * 8),
                   Int32At(data, size, size_t(mode) * 8 + 4)};
    if (TOCRChar* c = page.HitTest(p, mode); c != nullptr && c->Word == nullptr) std::abort();
  }
  for (TOCRChar* c = page.FirstChar(); c != nullptr; c = c->Next) {
    page.Selection->Select({c->Rect.Left, c->Rect.Top}, {c->Rect.Right, c->Rect.Bottom});
    page.Selection->Select({c->Rect.Right, c->Rect.Bottom}, {0, 0});
    if (c->Next == nullptr) break;
  }
  page.Selection->Select({Int32At(data, size, 3), Int32At(data, size, 7)},
                         {Int32At(data, size, 11), Int32At(data, size, 15)});
  const std::string selected = page.Selection->GetText();
  for (const TOCRChar* c : page.Selection->Chars)
    if (c->TextPos >= static_cast<int32_t>(selected.size())) std::abort();
  page.RecognizeForm();
  TNameOptions names;
  names.LastFirst = names.SplitNames = true;
  names.Rewrite(selected);
  return 0;
}
