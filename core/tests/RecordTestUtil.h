#pragma once
// Helpers shared by the record-class tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "core/DataObject.h"
#include "core/Index.h"

namespace corvinel::testing {

// Every field gets a distinct text that survives XML: its name, its number and a character
// that must be escaped.
inline void FillFields(TDataObject& record, const std::string& tag = "") {
  for (int i = 0; i <= record.FieldHigh(); ++i) {
    record.SetField(i, tag + record.FieldDef(i).Name + "&" + std::to_string(i));
  }
}

// Writes `original`, reads the text into `copy` and checks that nothing was lost: the copy
// equals the original and writes the very same text (so sub-records and lists came back too).
inline void ExpectRoundTrip(const TDataObject& original, TDataObject& copy) {
  const std::string xml = original.ToXMLString();
  copy.FromXMLString(xml);
  EXPECT_TRUE(copy.Equals(original)) << xml;
  EXPECT_EQ(copy.ToXMLString(), xml);
}

// A file under tests/fixtures ("client/settings/mail/MAIL").
inline std::string ReadFixtureFile(const std::string& relative) {
  const std::filesystem::path path = std::filesystem::path(CORVINEL_FIXTURES) / relative;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing fixture " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file under tests/fixtures/core.
inline std::string ReadFixture(const std::string& name) { return ReadFixtureFile("core/" + name); }

// A record round-trip case of a table: a name and a factory of a filled record.
struct RoundTripCase {
  const char* Name;
  std::function<std::unique_ptr<TDataObject>()> MakeEmpty;
  std::function<void(TDataObject&)> Fill;
};

inline void RunRoundTripCases(const std::vector<RoundTripCase>& cases) {
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<TDataObject> original = c.MakeEmpty();
    c.Fill(*original);
    std::unique_ptr<TDataObject> copy = c.MakeEmpty();
    ExpectRoundTrip(*original, *copy);
    // An empty record is one element without attributes (composites may add children).
    std::unique_ptr<TDataObject> empty = c.MakeEmpty();
    const std::string emptyXml = empty->ToXMLString();
    EXPECT_NE(emptyXml.find(std::string("<") + empty->ElementName()), std::string::npos);
    std::unique_ptr<TDataObject> reread = c.MakeEmpty();
    c.Fill(*reread);
    reread->FromXMLString(emptyXml);
    EXPECT_TRUE(reread->Equals(*empty)) << "absent attributes must empty the fields";
  }
}

// Appends a party with its full name built from the parts.
inline TParty* AddParty(TParties& list, const std::string& last, const std::string& first,
                        const std::string& middle = "") {
  TParty* party = list.NewItem();
  party->Last() = last;
  party->First() = first;
  party->Middle() = middle;
  party->Normalize();
  return party;
}

}  // namespace corvinel::testing
