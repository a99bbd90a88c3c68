#pragma once
// XSL transformations over libxslt: a stylesheet applied to one XML document, the result as the
// bytes the stylesheet's output element asks for (its method and encoding).
#include <string>
#include <string_view>

namespace corvinel::xml {

// Applies Stylesheet (XSLT text) to Document (XML text; its declaration decides the encoding)
// and gives the serialised result. The transformation reads and writes no file and reaches no
// network. Throws Exception with the parser's or processor's message when either text is not
// well formed, the stylesheet is no stylesheet, or the transformation fails.
std::string TransformXml(std::string_view Stylesheet, std::string_view Document);

}  // namespace corvinel::xml
