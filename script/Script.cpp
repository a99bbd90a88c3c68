/*
 * Runs a rule script as a tree of elements. A host enters through Call, which prepares the globals
 * if needed, starts a run with its budgets, pushes the function's frame and evaluates its body. A
 * plain element gives a literal, a variable or a function's result, and a script function's value
 * is what its RESULT variable holds at the end. Names become numbered symbols, looked up in the
 * top frame first and then in the globals. Elements remember where they found a name, so
 * rebuilding the globals or changing the function list must raise the matching version number.
 */
#include "script/Script.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text/Text.h"

namespace corvinel {

namespace {

// One handler shared by all scripts, used when a script has no OnShowMessage of its own. As a
// local static it is ready whenever it is first asked for.
TShowMessageEvent& DefaultShowMessage() {
  static TShowMessageEvent handler;
  return handler;
}

std::string ListIndexError(size_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}

}  // namespace

void SetDefaultShowMessage(TShowMessageEvent handler) { DefaultShowMessage() = std::move(handler); }

// ---- TElement ----

TElement::TElement(TScript* script) : Script(script) {}

TElement::~TElement() = default;

// Name and Symbol must change together: variables and functions are found by Symbol, while error
// texts use Name.
void TElement::SetName(std::string name) {
  Name = std::move(name);
  Symbol = Script->Intern(Name);
}

void TElement::MissingParameter() const { throw Exception("Missing parameter " + Name); }

// Only a plain name can take a value; for a literal or another expression the value is dropped. A
// missing parameter is an error.
void TElement::SetParam(size_t index, const Variant& value) {
  if (index >= Params.size()) MissingParameter();
  TElement& target = *Params[index];
  if (target.Kind == TElementKind::ekName) Script->SetVar(target, value);
}

void TElement::Evaluate(Variant& result) {
  if (Kind == TElementKind::ekLiteral) {
    result = Value;
    return;
  }
  // A variable hides a function of the same name; its arguments are then never evaluated.
  if (Variant* v = Script->FindVar(*this)) {
    result = *v;
    return;
  }
  TFunction* function = Script->FindFunction(*this);
  if (!function) throw Exception(Name + " not defined.");
  // TExternalFunction's constructor sets the flag behind IsExternal, which is what makes this cast
  // valid.
  if (function->IsExternal()) static_cast<TExternalFunction*>(function)->Invoke(Params, result);
  else Script->CallScriptFunction(*function, Params, result);
}

// ---- blocks and functions ----

void TBlock::RunList(TElementList& statements) {
  for (size_t i = 0; i < statements.size(); ++i) {
    Variant scratch;
    Script->EvaluateChild(*statements[i], scratch);
  }
}

TFunction::TFunction(TScript* script) : TBlock(script) { Kind = TElementKind::ekFunction; }

// Needs the function's own frame on top, because RESULT is read from there after the body has run.
// The caller must therefore pop the frame only afterwards.
void TFunction::Evaluate(Variant& result) {
  RunBody();
  Variant* r = this == Script ? nullptr : Script->FrameSlot(*this, ResultSlot());
  if (!r) r = Script->FindVar(Script->ResultSymbol());  // the script's own RESULT is a global
  if (r) result = *r;
}

// The numbering must match FillFrame: locals, parameters, then RESULT. A repeated name keeps its
// first slot but still uses up a number: locals A, B and parameter A give A 0, B 1 and RESULT 3,
// as in the frame. The table is built at the first lookup, so add locals and parameters before
// that.
int32_t TFunction::SlotOf(int32_t symbol) const {
  if (slots_.empty()) {
    int32_t slot = 0;
    for (int32_t s : LocalSymbols) slots_.try_emplace(s, slot++);
    for (int32_t s : ParameterSymbols) slots_.try_emplace(s, slot++);
    slots_.try_emplace(Script->ResultSymbol(), slot);
  }
  const auto it = slots_.find(symbol);
  return it == slots_.end() ? -1 : it->second;
}

int32_t TFunction::ResultSlot() const { return SlotOf(Script->ResultSymbol()); }

void TFunction::AddLocal(const std::string& name) {
  Locals.push_back(name);
  LocalSymbols.push_back(Script->Intern(name));
}

void TFunction::AddParameter(const std::string& name) {
  Parameters.push_back(name);
  ParameterSymbols.push_back(Script->Intern(name));
}

TExternalFunction::TExternalFunction(TScript* script, int paramCount,
                                     TExternalFunctionEvent handler)
    : TFunction(script), Handler(std::move(handler)) {
  external_ = true;
  for (int i = 0; i < paramCount; ++i) AddParameter("Param" + std::to_string(i));
}

void TExternalFunction::Evaluate(Variant& result) { Invoke({}, result); }

// Without a handler nothing happens: the arguments are not evaluated and result keeps its value.
void TExternalFunction::Invoke(const TElementList& args, Variant& result) {
  if (!Handler) return;
  const size_t n = Parameters.size();
  if (n > 0) Script->Step(static_cast<int64_t>(n));
  // One fresh value per declared argument; extra call arguments are neither read nor written.
  constexpr size_t kInline = 4;
  Variant inlineValues[kInline];
  Variant* inlinePointers[kInline];
  std::vector<Variant> heapValues;
  std::vector<Variant*> heapPointers;
  Variant* values = inlineValues;
  Variant** pointers = inlinePointers;
  // Up to 4 values need no heap. The vectors get their full size before any address is taken,
  // since growing later would leave the pointers dangling.
  if (n > kInline) {
    heapValues.resize(n);
    heapPointers.resize(n);
    values = heapValues.data();
    pointers = heapPointers.data();
  }
  for (size_t i = 0; i < n; ++i) {
    pointers[i] = &values[i];
    // No frame is pushed for an external function, so its arguments are evaluated in the caller's
    // scope. Values without an argument stay fresh.
    if (i < args.size()) Script->EvaluateChild(*args[i], values[i]);
  }
  Handler(*this, std::span<Variant* const>(pointers, n), result);
  // The handler may change its values, and those passed as plain names are copied back. With 3
  // declared and 1 passed, only the first is.
  const size_t back = std::min(n, args.size());
  for (size_t i = 0; i < back; ++i)
    if (args[i]->Kind == TElementKind::ekName) Script->SetVar(*args[i], values[i]);
}

// ---- TScript ----

// Starts a run: the outermost Call gets fresh budgets; nested calls from host functions share them.
class TScript::RunScope {
 public:
  explicit RunScope(TScript& s) : s_(s) {
    if (s_.running_ == 0) {
      s_.stepsLeft_ = s_.limits_.MaxSteps;
      s_.textLeft_ = s_.limits_.MaxTextBytes;
      s_.depth_ = 0;
    }
    ++s_.running_;
  }
  ~RunScope() { --s_.running_; }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  TScript& s_;
};

namespace {
// Pops a pushed call frame on every way out.
class TFramePop {
 public:
  // Create it after PushFrame, so that a push that throws is not popped. An inactive one leaves
  // the globals alone, which PopFrame would clear for the script itself.
  TFramePop(TScript& s, TFunction& f, bool active) : s_(s), f_(f), active_(active) {}
  ~TFramePop() {
    if (active_) s_.PopFrame(f_);
  }
  TFramePop(const TFramePop&) = delete;
  TFramePop& operator=(const TFramePop&) = delete;

 private:
  TScript& s_;
  TFunction& f_;
  bool active_;
};
}  // namespace

TScript::TScript() : TFunction(this) { resultSymbol_ = Intern("RESULT"); }

TScript::~TScript() {
  // Clear throws while running_ is set, and an exception leaving a destructor would end the
  // program.
  running_ = 0;
  Unprepare();
  Clear();
}

// Numbers follow the order of first use, from 0, and a known name returns its old number. Clear
// keeps the table, so symbols already handed out stay valid.
int32_t TScript::Intern(std::string_view name) {
  const auto [it, added] =
      symbols_.try_emplace(std::string(name), static_cast<int32_t>(symbols_.size()));
  return it->second;
}

int32_t TScript::FindSymbol(std::string_view name) const {
  const auto it = symbols_.find(std::string(name));
  return it == symbols_.end() ? -1 : it->second;
}

// Refused during a run, because it would destroy the elements being evaluated. Raising the version
// makes elements outside the script forget pointers to the deleted functions.
void TScript::Clear() {
  if (running_) throw Exception("The script is running");
  Statements.clear();
  functions_.clear();
  functionIndex_.clear();
  ++functionsVersion_;
  frames_.clear();
  frameCount_ = 0;
  Locals.clear();
  Parameters.clear();
  LocalSymbols.clear();
  ParameterSymbols.clear();
}

void TScript::AddExternalFunction(std::string_view name, int paramCount,
                                  TExternalFunctionEvent handler) {
  auto f = std::make_unique<TExternalFunction>(this, std::max(paramCount, 0), std::move(handler));
  f->SetName(text::AnsiUpperCase(name));
  RegisterFunction(std::move(f));
}

// The first function registered under a name wins; a later one is still owned but not found by
// name. The new version makes elements that had found nothing look again.
void TScript::RegisterFunction(std::unique_ptr<TFunction> function) {
  const int32_t symbol = function->Symbol;
  functionIndex_.try_emplace(symbol, function.get());
  functions_.push_back({symbol, std::move(function)});
  ++functionsVersion_;
}

void TScript::FillFrame(TFrame& frame, const TFunction& function) {
  frame.clear();
  for (int32_t s : function.LocalSymbols) frame.push_back({s, Variant()});
  for (int32_t s : function.ParameterSymbols) frame.push_back({s, Variant()});
  frame.push_back({resultSymbol_, Variant()});
}

void TScript::FillGlobals() {
  FillFrame(globals_, *this);
  globalIndex_.clear();
  for (size_t i = 0; i < globals_.size(); ++i)
    globalIndex_.try_emplace(globals_[i].Symbol, static_cast<int32_t>(i));
  ++globalsVersion_;
}

void TScript::ClearGlobals() {
  globals_.clear();
  globalIndex_.clear();
  ++globalsVersion_;
}

void TScript::Prepare() {
  if (prepared_) Unprepare();
  FillGlobals();
  prepared_ = true;
}

void TScript::Unprepare() {
  ClearGlobals();
  prepared_ = false;
}

// For the script itself this rebuilds the globals instead, so their values are lost. Used frames
// are kept and filled again by later calls.
void TScript::PushFrame(TFunction& function) {
  if (&function == this) {
    FillGlobals();
    return;
  }
  // A host may push a frame between runs (to read or set a function's variables): only a run
  // has a step budget to charge.
  if (running_ > 0)
    Step(static_cast<int64_t>(function.LocalSymbols.size() + function.ParameterSymbols.size()));
  if (frameCount_ == frames_.size()) frames_.emplace_back();
  TCallFrame& frame = frames_[frameCount_];
  FillFrame(frame.Vars, function);
  frame.Owner = &function;
  ++frameCount_;
}

void TScript::PopFrame(TFunction& function) {
  if (&function == this) {
    ClearGlobals();
    return;
  }
  if (frameCount_ > 0) {
    TCallFrame& frame = frames_[--frameCount_];
    frame.Vars.clear();
    frame.Owner = nullptr;
  }
}

// Only the top frame and the globals are searched, so a function does not see its caller's locals.
Variant* TScript::FindVar(int32_t symbol) {
  if (frameCount_ > 0) {
    TCallFrame& top = frames_[frameCount_ - 1];
    if (Variant* v = FrameSlot(*top.Owner, top.Owner->SlotOf(symbol))) return v;
  }
  const auto it = globalIndex_.find(symbol);
  return it == globalIndex_.end() ? nullptr : &globals_[static_cast<size_t>(it->second)].Value;
}

void TScript::SetVar(int32_t symbol, const Variant& value) {
  if (Variant* v = FindVar(symbol)) *v = value;
}

TFunction* TScript::FindFunction(int32_t symbol) {
  const auto it = functionIndex_.find(symbol);
  return it == functionIndex_.end() ? nullptr : it->second;
}

Variant* TScript::FindVar(TElement& element) {
  if (frameCount_ > 0) {
    // A frame's layout is its function's: where a name sits in it is remembered per function.
    TCallFrame& top = frames_[frameCount_ - 1];
    if (element.FrameCacheOwner != top.Owner) {
      element.FrameCacheSlot = top.Owner->SlotOf(element.Symbol);
      element.FrameCacheOwner = top.Owner;
    }
    // A slot of -1 becomes a huge number here, but the test for >= 0 rejects it first. The symbol
    // is compared too, so a remembered slot that holds another name is not used.
    const auto slot = static_cast<size_t>(element.FrameCacheSlot);
    if (element.FrameCacheSlot >= 0 && slot < top.Vars.size() &&
        top.Vars[slot].Symbol == element.Symbol)
      return &top.Vars[slot].Value;
  }
  // A miss is remembered as -1 as well, so a function's name costs one lookup per version of the
  // globals, not one per call.
  if (element.VarCacheVersion != globalsVersion_) {
    const auto it = globalIndex_.find(element.Symbol);
    element.VarCacheSlot = it == globalIndex_.end() ? -1 : it->second;
    element.VarCacheVersion = globalsVersion_;
  }
  const int32_t slot = element.VarCacheSlot;
  return slot < 0 ? nullptr : &globals_[static_cast<size_t>(slot)].Value;
}

void TScript::SetVar(TElement& element, const Variant& value) {
  if (Variant* v = FindVar(element)) *v = value;
}

TFunction* TScript::FindFunction(TElement& element) {
  if (element.FunctionCacheVersion != functionsVersion_) {
    element.FunctionCache = FindFunction(element.Symbol);
    element.FunctionCacheVersion = functionsVersion_;
  }
  return element.FunctionCache;
}

Variant* TScript::FindVar(std::string_view name) {
  const int32_t symbol = FindSymbol(name);
  return symbol < 0 ? nullptr : FindVar(symbol);
}

bool TScript::GetVar(std::string_view name, Variant& value) {
  Variant* v = FindVar(name);
  if (!v) return false;
  value = *v;
  return true;
}

void TScript::SetVar(std::string_view name, const Variant& value) {
  if (Variant* v = FindVar(name)) *v = value;
}

TFunction* TScript::FindFunction(std::string_view name) {
  const int32_t symbol = FindSymbol(name);
  return symbol < 0 ? nullptr : FindFunction(symbol);
}

void TScript::Execute(std::string_view name, Variant& result) { Call(name, {}, result); }

// An empty name runs the script itself on the prepared globals, which stay readable afterwards.
// Surplus arguments and null pointers are skipped.
void TScript::Call(std::string_view name, std::span<Variant* const> args, Variant& result) {
  if (!prepared_) Prepare();
  TFunction* function = this;
  if (!name.empty()) {
    function = FindFunction(std::string_view(text::AnsiUpperCase(name)));
    if (!function) throw Exception("Function " + std::string(name) + "not found");
  }
  // Must come before PushFrame, which charges steps only during a run and needs the fresh budget.
  RunScope run(*this);
  const bool pushed = function != this;
  if (pushed) PushFrame(*function);
  TFramePop pop(*this, *function, pushed);
  const size_t n = std::min(args.size(), function->ParameterSymbols.size());
  for (size_t i = 0; i < n; ++i)
    if (args[i]) SetVar(function->ParameterSymbols[i], *args[i]);
  EvaluateChild(*function, result);
  // The frame is still there, since pop runs at the end of the method. If evaluation throws, the
  // caller's arguments stay unchanged.
  for (size_t i = 0; i < n; ++i)
    if (args[i])
      if (Variant* v = FindVar(function->ParameterSymbols[i])) *args[i] = *v;
}

Variant* TScript::FrameSlot(const TFunction& function, int32_t slot) {
  if (frameCount_ == 0) return nullptr;
  TCallFrame& top = frames_[frameCount_ - 1];
  if (top.Owner != &function || slot < 0 || static_cast<size_t>(slot) >= top.Vars.size())
    return nullptr;
  return &top.Vars[static_cast<size_t>(slot)].Value;
}

void TScript::CallScriptFunction(TFunction& function, const TElementList& args, Variant& result) {
  // The callee's frame comes first: its arguments are read, and written back, from there.
  PushFrame(function);
  TFramePop pop(*this, function, true);
  // Since the callee's frame is on top, an argument named like one of its locals reads that local.
  // Missing arguments leave their parameters empty; with 2 parameters a third argument is
  // evaluated, then fails with index 2.
  for (size_t i = 0; i < args.size(); ++i) {
    Variant value;
    EvaluateChild(*args[i], value);
    if (i >= function.ParameterSymbols.size()) throw Exception(ListIndexError(i));
    if (Variant* param = FrameSlot(function, function.ParameterSlot(i))) *param = value;
  }
  EvaluateChild(function, result);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i]->Kind != TElementKind::ekName) continue;
    if (Variant* param = FrameSlot(function, function.ParameterSlot(i))) {
      // Copied first, because a name shared with the callee makes SetVar write into the callee's
      // frame, possibly into this very slot.
      const Variant value = *param;
      SetVar(*args[i], value);
    }
  }
}

void TScript::ChargeText(size_t bytes) {
  // The cap keeps a huge size from overflowing the signed budget. Using the budget up exactly is
  // still allowed.
  textLeft_ -= static_cast<int64_t>(std::min<size_t>(bytes, INT64_MAX / 2));
  if (textLeft_ < 0)
    throw EScriptLimit("Script stopped: more than " + std::to_string(limits_.MaxTextBytes) +
                       " bytes of text");
}

void TScript::ShowMessage(const std::string& text) {
  if (OnShowMessage) OnShowMessage(text);
  else if (DefaultShowMessage()) DefaultShowMessage()(text);
}

void TScript::StepsExceeded() {
  throw EScriptLimit("Script stopped: more than " + std::to_string(limits_.MaxSteps) + " steps");
}

void TScript::DepthExceeded() {
  // Takes the refused call's level off again, so that it does not stay counted after the error.
  --depth_;
  throw EScriptLimit("Script stopped: calls nested too deeply");
}

}  // namespace corvinel
