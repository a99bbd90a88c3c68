#pragma once
// The rule script engine `TScript`: compiles a rule's text into a tree of elements and runs it on
// tagged values (Variant). The compiler is ScriptCompiler.cpp, the 26 keywords Builtins.cpp.
//
// Use per run: Clear, Compile, AddExternalFunction for each host function, Prepare, Execute("").
// Names are matched by interned symbols; the tree is owned by the script and freed by Clear.
//
// No script can run away: every element evaluation is a step, nesting (expressions, blocks and
// calls) is counted, and text made by joins and the text built-ins is charged; past a limit the
// run stops with EScriptLimit. The compiler bounds line length and nesting as well.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Exception.h"
#include "script/Variant.h"

namespace corvinel {

class TScript;
class TFunction;
class TExternalFunction;

// A script that went past one of the engine's limits. DATEDIFF, which swallows every other
// error, lets this one through.
class EScriptLimit : public Exception {
 public:
  using Exception::Exception;
};

enum class TElementKind : uint8_t { ekName = 0, ekLiteral = 1, ekFunction = 2 };

class TElement;
using TElementList = std::vector<std::unique_ptr<TElement>>;

// A name, a literal, or a call of a keyword, script or host function with its arguments.
class TElement {
 public:
  explicit TElement(TScript* script);
  virtual ~TElement();
  TElement(const TElement&) = delete;
  TElement& operator=(const TElement&) = delete;

  virtual void Evaluate(Variant& result);

  // The compiler's term reader: fills the element from the term at `position` and leaves
  // `position` on the first token after it. `depth` is the nesting of the term.
  void ParseElement(const std::vector<std::string>& tokens, size_t& position, int depth = 0);

  // Sets Name and its interned symbol.
  void SetName(std::string name);

  std::string Name;
  int32_t Symbol = -1;  // Name interned in Script
  TScript* Script;      // the script it belongs to; a script is its own script
  TElementList Params;  // arguments of a call, in order
  Variant Value;        // a literal's value
  TElementKind Kind = TElementKind::ekName;

  // The script's lookup caches for this element's name (TScript::FindVar/FindFunction).
  uint64_t VarCacheVersion = 0;
  int32_t VarCacheSlot = -1;
  const TFunction* FrameCacheOwner = nullptr;
  int32_t FrameCacheSlot = -1;
  uint64_t FunctionCacheVersion = 0;
  TFunction* FunctionCache = nullptr;

 protected:
  // Evaluates argument `index`; "Missing parameter " + Name when there is no such argument.
  void EvaluateParam(size_t index, Variant& value);
  // Writes a value back through argument `index` when that argument is a name or call.
  void SetParam(size_t index, const Variant& value);
  [[noreturn]] void MissingParameter() const;
};

class TBlock : public TElement {
 public:
  using TElement::TElement;
  void RunBody() { RunList(Statements); }

  TElementList Statements;

 protected:
  void RunList(TElementList& statements);
};

class TS_IF : public TBlock {
 public:
  using TBlock::TBlock;
  void Evaluate(Variant& result) override;

  // Set once an ELSE was read: then it is the then-part and Statements the else-part.
  std::unique_ptr<TElementList> ThenStatements;
};

class TS_While : public TBlock {
 public:
  using TBlock::TBlock;
  void Evaluate(Variant& result) override;
};

class TS_For : public TBlock {
 public:
  using TBlock::TBlock;
  void Evaluate(Variant& result) override;
};

// A script function (FUNCTION ... END) or, as TScript, the script's main part.
class TFunction : public TBlock {
 public:
  explicit TFunction(TScript* script);
  void Evaluate(Variant& result) override;  // runs the body, gives the RESULT variable

  void AddLocal(const std::string& name);
  void AddParameter(const std::string& name);
  bool IsExternal() const { return external_; }
  // Where a name, parameter `index` and RESULT sit in this function's call frame (locals,
  // parameters, RESULT): the first variable of that name, or -1. A function's names are final
  // once it is compiled.
  int32_t SlotOf(int32_t symbol) const;
  int32_t ParameterSlot(size_t index) const { return SlotOf(ParameterSymbols[index]); }
  int32_t ResultSlot() const;

  std::vector<std::string> Locals;      // DECLARE names
  std::vector<std::string> Parameters;  // PARAM names, in order
  std::vector<int32_t> LocalSymbols;
  std::vector<int32_t> ParameterSymbols;

 protected:
  bool external_ = false;

 private:
  mutable std::unordered_map<int32_t, int32_t> slots_;  // built on first use
};

// Host handler: `params` points at one value per declared argument (Empty when the call gave
// fewer); a handler may change them, and a call's variable arguments receive the new values.
using TExternalFunctionEvent = std::function<void(
    TExternalFunction& sender, std::span<Variant* const> params, Variant& result)>;

class TExternalFunction : public TFunction {
 public:
  TExternalFunction(TScript* script, int paramCount, TExternalFunctionEvent handler);
  void Evaluate(Variant& result) override;
  // A call of the host function with the call's argument elements.
  void Invoke(const TElementList& args, Variant& result);

  TExternalFunctionEvent Handler;
};

// Shows a text in a modal message box with an OK button and returns when the user closed it.
using TShowMessageEvent = std::function<void(const std::string& text)>;
// The process-wide message box of SHOWMESSAGE for scripts that have no OnShowMessage; the GUI
// layer installs it. Without either, SHOWMESSAGE shows nothing.
void SetDefaultShowMessage(TShowMessageEvent handler);

// Bounds of one run (an outermost Call or Execute) and of compilation.
struct TScriptLimits {
  int64_t MaxSteps = 50'000'000;     // element evaluations
  int MaxDepth = 2'000;              // nested evaluations (expressions, blocks, calls)
  int64_t MaxTextBytes = 256 << 20;  // text made by joins and LEFT/RIGHT/MID
};

// Compile limits (fixed): tokens on one statement line, nesting of a term, nesting of blocks.
constexpr size_t kMaxLineTokens = 4000;
constexpr int kMaxTermNesting = 256;
constexpr int kMaxBlockNesting = 256;

class TScript : public TFunction {
 public:
  TScript();
  ~TScript() override;

  // Frees statements and functions and empties the name lists; keeps the main frame.
  void Clear();
  // Adds the text's statements and functions (ScriptCompiler.cpp). On error LineIndex tells
  // the line: zero-based for the tokenizer's errors, one-based for the rest.
  void Compile(std::string_view text);
  void AddExternalFunction(std::string_view name, int paramCount, TExternalFunctionEvent handler);
  void Prepare();
  void Unprepare();
  void Execute(std::string_view name, Variant& result);
  void Call(std::string_view name, std::span<Variant* const> args, Variant& result);

  bool GetVar(std::string_view name, Variant& value);
  void SetVar(std::string_view name, const Variant& value);
  Variant* FindVar(std::string_view name);
  TFunction* FindFunction(std::string_view name);
  void PushFrame(TFunction& function);
  void PopFrame(TFunction& function);

  int LineIndex() const { return lineIndex_; }
  bool Prepared() const { return prepared_; }
  size_t FunctionCount() const { return functions_.size(); }

  void SetLimits(const TScriptLimits& limits) { limits_ = limits; }
  const TScriptLimits& Limits() const { return limits_; }
  TShowMessageEvent OnShowMessage;

  // ---- for the elements ----
  int32_t Intern(std::string_view name);
  int32_t FindSymbol(std::string_view name) const;
  Variant* FindVar(int32_t symbol);
  void SetVar(int32_t symbol, const Variant& value);
  TFunction* FindFunction(int32_t symbol);
  // A variable of the top call frame when that frame is `function`'s, else nullptr.
  Variant* FrameSlot(const TFunction& function, int32_t slot);
  // The same for an element's name, remembering where the name was found.
  Variant* FindVar(TElement& element);
  void SetVar(TElement& element, const Variant& value);
  TFunction* FindFunction(TElement& element);
  void RegisterFunction(std::unique_ptr<TFunction> function);
  // Counts steps of the run (a loop's pass, the variables of a new frame).
  void Step(int64_t steps = 1) {
    stepsLeft_ -= steps;
    if (stepsLeft_ < 0) StepsExceeded();
  }
  // Evaluates an element as one step of the run, one level deeper.
  void EvaluateChild(TElement& element, Variant& result);
  // Calls a script function with a call's argument elements.
  void CallScriptFunction(TFunction& function, const TElementList& args, Variant& result);
  // Counts text read or made by the run against MaxTextBytes.
  void ChargeText(size_t bytes);
  void ShowMessage(const std::string& text);
  int32_t ResultSymbol() const { return resultSymbol_; }
  int& CompileLine() { return lineIndex_; }

 private:
  struct TVariable {
    int32_t Symbol;
    Variant Value;
  };
  using TFrame = std::vector<TVariable>;
  struct TCallFrame {
    const TFunction* Owner = nullptr;  // its layout: Owner's locals, parameters and RESULT
    TFrame Vars;
  };
  struct TNamedFunction {
    int32_t Symbol;
    std::unique_ptr<TFunction> Function;
  };
  class RunScope;

  void FillFrame(TFrame& frame, const TFunction& function);
  void FillGlobals();
  void ClearGlobals();
  [[noreturn]] void StepsExceeded();
  [[noreturn]] void DepthExceeded();

  std::unordered_map<std::string, int32_t> symbols_;
  std::vector<TNamedFunction> functions_;
  std::unordered_map<int32_t, TFunction*> functionIndex_;  // the first function of each name
  TFrame globals_;
  std::unordered_map<int32_t, int32_t> globalIndex_;  // the first global of each name
  std::vector<TCallFrame> frames_;                    // reused; the first frameCount_ are live
  size_t frameCount_ = 0;
  uint64_t globalsVersion_ = 1;    // changes whenever the main frame is rebuilt
  uint64_t functionsVersion_ = 1;  // changes whenever the function list changes
  int32_t resultSymbol_ = -1;
  int lineIndex_ = 0;
  bool prepared_ = false;
  int running_ = 0;  // nested Call/Execute
  int depth_ = 0;
  int64_t stepsLeft_ = 0;
  int64_t textLeft_ = 0;
  TScriptLimits limits_;
};

inline void TScript::EvaluateChild(TElement& element, Variant& result) {
  if (--stepsLeft_ < 0) StepsExceeded();
  if (++depth_ > limits_.MaxDepth) DepthExceeded();
  struct TLeave {
    int& depth;
    ~TLeave() { --depth; }
  } leave{depth_};
  element.Evaluate(result);
}

inline void TElement::EvaluateParam(size_t index, Variant& value) {
  if (index >= Params.size()) MissingParameter();
  Script->EvaluateChild(*Params[index], value);
  // Keywords do work in proportion to the texts they read.
  if (value.Kind() == TVarKind::Text) Script->ChargeText(value.AsText().size());
}

// A new element for a token: the keyword's class when the token is one of the 26 keywords,
// else a plain element (Builtins.cpp).
std::unique_ptr<TElement> CreateElement(TScript* script, const std::string& token);

}  // namespace corvinel
