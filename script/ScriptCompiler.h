#pragma once
// The stages of the rule script compiler, open for tests. TScript::Compile runs them in order:
// SplitLines and TokenizeLine over the whole upper-cased text, then for each statement line
// RewriteOperators, CheckParentheses and the term reader (TElement::ParseElement).
#include <string>
#include <string_view>
#include <vector>

namespace corvinel {

using TTokenList = std::vector<std::string>;

// Lines split at CR, LF or CR LF, like the runtime's string list (no empty line after a final
// break).
std::vector<std::string> SplitLines(std::string_view text);

// Tokens of one line. Throws "Missing \"" or "Missing #" for an unclosed text or date literal.
void TokenizeLine(std::string_view line, TTokenList& tokens);

// The six operator passes: infix operators become calls "op ( ( left ) , ( right ) )" and NOT
// becomes "NOT ( ( right ) )", rewritten in place, left to right, one pass per precedence level.
// Throws "Missing parenthesis" (left operand) or "Missing paranthesis" (right operand).
void RewriteOperators(TTokenList& tokens);

// Checks the balance and drops every "(" that does not open a call, with its ")".
// Throws "Missing )", "Missing (", "Unexpected (" or "Missing , or )".
void CheckParentheses(TTokenList& tokens);

// Both of the above, as the compiler runs them on a statement line.
void PrepareStatement(TTokenList& tokens);

// Tokens joined by blanks, for tests and traces.
std::string JoinTokens(const TTokenList& tokens);

}  // namespace corvinel
