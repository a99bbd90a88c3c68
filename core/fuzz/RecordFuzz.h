#pragma once
// What the record fuzzers check of a record or list class T on arbitrary text: the streamed
// reader refuses exactly what the tree's reader refuses, with the same message, and reads the
// same; the streamed writer writes what the tree's writer writes; and whatever was read settles
// (after one more write and read the text is stable). Any difference aborts: a finding.
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/DataObject.h"
#include "platform/rtl/Exception.h"
#include "platform/xml/Dom.h"

namespace corvinel::fuzz {

template <class T>
std::string TreeText(const T& record) {
  auto doc = xml::TDocument::CreateForOutput("Body");
  record.WriteXML(doc->Root());
  return XMLDocToString(*doc);
}

template <class T>
void TreeRead(T& record, std::string_view text) {
  if (text.empty()) return;
  auto doc = xml::TDocument::ParseForInput(text);
  if constexpr (std::is_base_of_v<TDataObjectList, T>) record.ReadXML(doc->Root());
  else record.ReadFromParent(doc->Root());
}

template <class T>
void ExerciseRecordText(std::string_view text) {
  T streamed;
  std::string streamedError;
  try {
    streamed.FromXMLString(text);
  } catch (const Exception& e) {
    streamedError = e.what();
  }
  T tree;
  std::string treeError;
  try {
    TreeRead(tree, text);
  } catch (const Exception& e) {
    treeError = e.what();
  }
  if (streamedError != treeError) std::abort();
  if (!streamedError.empty()) return;  // not well-formed: the parser's message

  const std::string written = streamed.ToXMLString();
  if (written != tree.ToXMLString() || written != TreeText(streamed)) std::abort();
  T second;
  second.FromXMLString(written);
  const std::string text2 = second.ToXMLString();
  T third;
  third.FromXMLString(text2);
  if (third.ToXMLString() != text2) std::abort();
}

}  // namespace corvinel::fuzz
