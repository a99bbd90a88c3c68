// The two typed bindings of the "datatrace" lookup response, read over fixture documents.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/rtl/Exception.h"
#include "services/lookup/DTResponseSchema.h"
#include "services/lookup/DTResponseV1.h"

namespace {

using namespace corvinel;
using testing::HasSubstr;

// Reads the fixture in binary mode, so the parser gets the file's bytes with no line-end
// translation. A file that cannot be opened gives an empty string here, and the failure shows only
// when that string is parsed or its values are compared.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(CORVINEL_FIXTURES) + "/lookup/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the text into a document of its own and binds its root. Two calls with the same text give
// two separate trees, so a change made through one is not seen through the other.
std::shared_ptr<dtresponse::IXMLDatatrace> First(const std::string& text) {
  return dtresponse::Getdatatrace(xml::TXMLDocument::LoadFromXML(text));
}
// Does the same for the second binding. Only the binding function differs, so a test can read one
// text through both and compare what each makes of it.
std::shared_ptr<dtresponsev1::IXMLDatatraceType> Second(const std::string& text) {
  return dtresponsev1::GetdatatraceV1(xml::TXMLDocument::LoadFromXML(text));
}

// This binding returns every value as text, numbers such as version "3" and copies "2" included,
// and treats tax_param and xref_param as lists with a zero-based index. The expected values belong
// to legal.xml, so fixture and test have to change together.
TEST(DatatraceFirstBinding, ReadsEveryKindOfTheLegalAnswer) {
  auto root = First(ReadFixture("legal.xml"));
  EXPECT_EQ(root->Get_Version(), u"3");
  auto response = root->Get_Response();
  EXPECT_EQ(response->Get_County(), u"12");  // an attribute here, an element in "banner"
  EXPECT_EQ(response->Get_Banner()->Get_County()->Get_Name(), u"Kane");
  EXPECT_EQ(response->Get_Banner()->Get_Company()->Get_Name(), u"Kane Abstract Co.");
  EXPECT_EQ(response->Get_Custom_appearance()->Get_Copies(), u"2");
  EXPECT_EQ(response->Get_Custom_appearance()->Get_Inst_separator(), u"/");

  auto group = response->Get_Search_group();
  EXPECT_EQ(group->Get_Search_id(), u"S-100");
  auto submitted = group->Get_Submitted_param();
  // An assertion rather than an expectation, because the next reads index the list and would throw
  // on a shorter one.
  ASSERT_EQ(submitted->Get_Tax_param()->Count(), 2);
  EXPECT_EQ(submitted->Get_Tax_param()->Get_Item(1)->Get_Folio()->Get_Freeform(), u"99-99-999");
  EXPECT_EQ(submitted->Get_Tax_param()->Get_Item(0)->Get_Tax_qualifier()->Get_Permit_datedown(),
            u"Y");

  auto xrefs = submitted->Get_Xref_param();
  ASSERT_EQ(xrefs->Count(), 3);
  auto legal = xrefs->Get_Item(0)->Get_Title_param()->Get_Property_legal();
  EXPECT_EQ(legal->Get_Type(), u"platted");
  // One section element gives two values: its text is the number, while "Sec" comes from its label
  // attribute.
  EXPECT_EQ(legal->Get_Section()->Text(), u"14");
  EXPECT_EQ(legal->Get_Section()->Get_Label(), u"Sec");
  EXPECT_EQ(legal->Get_Township()->Get_Number(), u"2");
  EXPECT_EQ(legal->Get_Range()->Get_Dir(), u"E");
  EXPECT_EQ(legal->Get_Quarter()->Get_Half_quarter(), u"NW");
  // The arb has a section of its own, 15, beside the 14 directly under the legal. The different
  // numbers prove that each getter looks among its own parent's children and does not pick up a
  // namesake elsewhere.
  EXPECT_EQ(legal->Get_Arb()->Get_Section()->Text(), u"15");
  EXPECT_EQ(legal->Get_Arb()->Get_Township()->Get_Dir(), u"N");
  EXPECT_EQ(legal->Get_Arb()->Get_Arb_number()->Text(), u"A-7");
  EXPECT_EQ(legal->Get_Arb()->Get_Arb_number()->Get_Label(), u"Arb");
  EXPECT_EQ(legal->Get_Plat()->Get_Book_page()->Get_Book(), u"41");
  EXPECT_EQ(legal->Get_Plat()->Get_Name(), u"Oak Grove");
  EXPECT_EQ(legal->Get_Block(), u"B");
  EXPECT_EQ(legal->Get_Thru_lot(), u"5");
  // Text in this binding, whatever it holds.
  EXPECT_EQ(xrefs->Get_Item(1)
                ->Get_Title_param()
                ->Get_Property_legal()
                ->Get_Plat()
                ->Get_Book_page()
                ->Get_Page(),
            u"12A");
  // The third entry has its own lot, 7, where the first has 3, so a getter that ignored the index
  // would be caught.
  EXPECT_EQ(xrefs->Get_Item(2)->Get_Title_param()->Get_Property_legal()->Get_Lot(), u"7");
  EXPECT_EQ(xrefs->Get_Item(0)->Get_Title_param()->Get_Thru_date()->Get_Month(), u"11");

  auto header = group->Get_Search_header();
  EXPECT_EQ(header->Get_Tax_currency()->Get_Back_taxes_thru_date()->Get_Day(), u"31");
  EXPECT_EQ(header->Get_Search_time()->Get_Ampm(), u"AM");
  auto unit = group->Get_Search_object()->Get_Search_unit();
  EXPECT_EQ(unit->Get_Search_param()->Get_Origin(), u"user");
  auto parcel = unit->Get_Tax_report()->Get_Tax_parcel();
  EXPECT_EQ(parcel->Get_Reference_parcel(), u"12-34-000");
  EXPECT_EQ(parcel->Get_Mail_address()->Get_Zip(), u"33101");
  auto taxes = unit->Get_Tax_report()->Get_Current_taxes();
  auto ownership = taxes->Get_Current_assessment()->Get_Ownership();
  EXPECT_EQ(ownership->Get_Owner()->Get_Name(), u"SMITH JOHN");  // the first owner only
  EXPECT_EQ(ownership->Get_Acquired()->Get_Inst()->Get_Number(), u"2019-001234");
  auto installment = taxes->Get_Current_tax()->Get_Tax_due()->Get_Tax_installment();
  EXPECT_EQ(installment->Get_Payment_date()->Get_Month(), u"11");
  EXPECT_EQ(installment->Get_Installment_amount(), u"812.40");
}

// Reads the same fixture as the first test, so the bindings can be compared value by value:
// version is 3 here and "3" there. Repeated elements are not lists in this binding; the getter
// leads straight to one element.
TEST(DatatraceSecondBinding, ReadsIntegersSingleElementsAndItsOwnRows) {
  auto root = Second(ReadFixture("legal.xml"));
  EXPECT_EQ(root->Get_Version(), 3);
  auto response = root->Get_Response();
  EXPECT_EQ(response->Get_County(), 12);
  EXPECT_EQ(response->Get_Custom_appearance()->Get_Copies(), 2);
  auto submitted = response->Get_Search_group()->Get_Submitted_param();
  // One element here: the first of its name.
  EXPECT_EQ(submitted->Get_Tax_param()->Get_Folio()->Get_Freeform(), u"12-34-567");
  auto legal = submitted->Get_Xref_param()->Get_Title_param()->Get_Property_legal();
  // Lots stay text in this binding too; they may be letters, as the lookup's lot pairs such as A-C
  // show.
  EXPECT_EQ(legal->Get_Lot(), u"3");
  // Page 17 belongs to the first xref_param. The second one in this fixture has page "12A", which
  // would fail as an integer, so the test also shows that values are converted when read and not
  // when the document is bound.
  EXPECT_EQ(legal->Get_Plat()->Get_Book_page()->Get_Page(), 17);
  auto title = submitted->Get_Xref_param()->Get_Title_param();
  EXPECT_EQ(title->Get_From_date()->Get_Year(), 1990);
  EXPECT_EQ(title->Get_Thru_date()->Get_Day(), 30);
  auto header = response->Get_Search_group()->Get_Search_header();
  EXPECT_EQ(header->Get_Search_date()->Get_Month(), 12);
  EXPECT_EQ(header->Get_Search_time()->Get_Minute(), 45);
  EXPECT_EQ(header->Get_Tax_currency()->Get_Back_taxes_thru_date()->Get_Year(), 2025);
  auto assessment = response->Get_Search_group()
                        ->Get_Search_object()
                        ->Get_Search_unit()
                        ->Get_Tax_report()
                        ->Get_Current_taxes()
                        ->Get_Current_assessment();
  EXPECT_EQ(assessment->Get_Tax_period(), 2026);
  EXPECT_EQ(assessment->Get_Tax_assessment()->Get_Tax_exemption()->Get_Code(), u"HX");
  EXPECT_EQ(assessment->Get_Ownership()->Get_Owner()->Get_Name(), u"SMITH JOHN");
  // What this binding does not bind is still there for the generic node operations.
  auto block = legal->ChildNodes().FindNode("block");
  // Stops the test here when the node is missing, since the next line dereferences the pointer.
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Text(), u"B");
  EXPECT_EQ(legal->ChildNodes().FindNode("section")->Attribute("label"), u"Sec");
}

// Covers the ways an integer can be missing or malformed: an empty attribute, a text attribute, a
// text element, an empty element and an absent one. All must throw EConvertError; none may quietly
// become 0.
TEST(DatatraceBindings, IntegerMembersFailOnTextThatIsNoNumber) {
  const std::string doc =
      "<datatrace version=''><response county='x'><search_group><submitted_param>"
      "<xref_param><title_param><property_legal><plat><book_page><page>12A</page>"
      "</book_page></plat></property_legal><from_date><year/></from_date></title_param>"
      "</xref_param></submitted_param></search_group></response></datatrace>";
  auto second = Second(doc);
  auto title = second->Get_Response()
                   ->Get_Search_group()
                   ->Get_Submitted_param()
                   ->Get_Xref_param()
                   ->Get_Title_param();
  // The reads are stored as lambdas so that each one runs inside EXPECT_THROW. They capture by
  // reference, so "second" and "title" have to outlive the table.
  const std::vector<std::pair<const char*, std::function<void()>>> reads{
      {"empty attribute", [&] { second->Get_Version(); }},
      {"text attribute", [&] { second->Get_Response()->Get_County(); }},
      {"text element",
       [&] { title->Get_Property_legal()->Get_Plat()->Get_Book_page()->Get_Page(); }},
      {"empty element", [&] { title->Get_From_date()->Get_Year(); }},
      {"absent element", [&] { title->Get_From_date()->Get_Month(); }},
  };
  // The case name is streamed out because a failure inside the loop would otherwise not tell which
  // read did not throw.
  for (const auto& [what, read] : reads) EXPECT_THROW(read(), EConvertError) << what;
  // The same values read as text through the first binding.
  auto first = First(doc);
  EXPECT_EQ(first->Get_Version(), u"");
  EXPECT_EQ(first->Get_Response()->Get_County(), u"x");

  // The month was absent and its read has just failed; setting it must still give a proper
  // element, written as decimal text and read back as the integer 7.
  title->Get_From_date()->Set_Month(7);
  EXPECT_THAT(xml::WideToUtf8(title->Get_From_date()->XML()), HasSubstr("<month>7</month>"));
  EXPECT_EQ(title->Get_From_date()->Get_Month(), 7);
}

// Getters of single elements and attributes change the document: what is absent is added empty,
// and the caller gets an object rather than null. Code that only reads can therefore alter what
// XML() writes afterwards.
TEST(DatatraceBindings, AbsentPathsAreCreatedEmptyOnRead) {
  auto doc = xml::TXMLDocument::LoadFromXML(std::string("<datatrace/>"));
  auto root = dtresponse::Getdatatrace(doc);
  auto unit = root->Get_Response()->Get_Search_group()->Get_Search_object()->Get_Search_unit();
  EXPECT_EQ(unit->Get_Outcome(), u"");
  EXPECT_EQ(unit->Get_Tax_report()->Get_Tax_parcel()->Get_Situs()->Get_Freeform(), u"");
  // The whole text is compared to show exactly what the reads added: one element per step of the
  // two paths, the shared search_unit once, and an empty outcome attribute as well as the empty
  // freeform element.
  EXPECT_EQ(xml::WideToUtf8(doc->XML()),
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<datatrace><response>"
            "<search_group><search_object>"
            "<search_unit outcome=\"\"><tax_report><tax_parcel><situs><freeform/></situs>"
            "</tax_parcel></tax_report></search_unit></search_object></search_group></response>"
            "</datatrace>\n");

  // A document without a root gets one; another root is no "datatrace".
  auto empty = xml::TXMLDocument::New();
  // Binding a document made by New() creates the root element, so the setter has a node to write
  // to. The integer 4 is stored as the attribute text "4".
  dtresponsev1::GetdatatraceV1(empty)->Set_Version(4);
  EXPECT_EQ(xml::WideToUtf8(empty->XML()), "<?xml version=\"1.0\"?>\n<datatrace version=\"4\"/>\n");
  try {
    First("<other/>");
    // FAIL returns from the test instead of throwing, so the catch below sees only what the
    // binding threw.
    FAIL() << "bound a document of another root";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Interface not supported");
  }
}

// A list holds the children of one name in document order, even when others stand between them.
// Here a tax_param separates the two xref_param elements and must be neither counted nor indexed.
TEST(DatatraceBindings, ListsAndTheirFailures) {
  auto root = First(
      "<datatrace><response><search_group><submitted_param>"
      "<xref_param xref_outcome='a'/><tax_param/><xref_param xref_outcome='b'/>"
      "</submitted_param></search_group></response></datatrace>");
  auto submitted = root->Get_Response()->Get_Search_group()->Get_Submitted_param();
  auto xrefs = submitted->Get_Xref_param();
  ASSERT_EQ(xrefs->Count(), 2);
  EXPECT_EQ(xrefs->Get_Item(1)->Get_Xref_outcome(), u"b");
  try {
    // With two items the valid indexes are 0 and 1, so 2 is the first one out of range. The
    // message has to carry the index asked for.
    xrefs->Get_Item(2);
    FAIL() << "read past the list";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (2)");
  }
  // Insert puts the new item before the given index and Add puts it last: a, b becomes new, a, b
  // and then new, a, b, last. The list object taken earlier must show both changes.
  xrefs->Insert(0)->Set_Xref_outcome(u"new");
  xrefs->Add()->Set_Xref_outcome(u"last");
  EXPECT_EQ(xrefs->Count(), 4);
  EXPECT_EQ(xrefs->Get_Item(0)->Get_Xref_outcome(), u"new");
  EXPECT_EQ(xrefs->Get_Item(3)->Get_Xref_outcome(), u"last");
  EXPECT_EQ(submitted->Get_Tax_param()->Count(), 1);  // items of their own name only

  // Asking for an absent list creates no item, unlike the getters of single elements, so the count
  // is 0.
  auto none = First("<datatrace/>");
  EXPECT_EQ(
      none->Get_Response()->Get_Search_group()->Get_Submitted_param()->Get_Xref_param()->Count(),
      0);

  // The lot holds an element instead of plain text. The getter must throw rather than return the
  // "3" nested inside it.
  auto lot = First(
      "<datatrace><response><search_group><submitted_param><xref_param><title_param>"
      "<property_legal><lot><b>3</b></lot></property_legal></title_param></xref_param>"
      "</submitted_param></search_group></response></datatrace>");
  try {
    lot->Get_Response()
        ->Get_Search_group()
        ->Get_Submitted_param()
        ->Get_Xref_param()
        ->Get_Item(0)
        ->Get_Title_param()
        ->Get_Property_legal()
        ->Get_Lot();
    FAIL() << "read a lot holding an element";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Element does not contain a single text node");
  }
}

// Code written against the shared owner interface, for the owners of either binding.
std::u16string RenameOwner(IXMLOwnerType& owner) {
  // The old name is held as a copy, so setting the new one cannot change it. The result is read
  // back through the interface to prove that the setter reached the node, and "?" marks an owner
  // object bound to some other element.
  std::u16string before = owner.Get_Name();
  owner.Set_Name(before + u" JR");
  return owner.Node().NodeName() == "owner" ? owner.Get_Name() : u"?";
}

// The parcel's owner, through either binding.
template <class TRoot>
auto ParcelOwner(const TRoot& root) {
  // Works for both bindings because they use the same getter names and have single elements all
  // along this path. A list step, such as xref_param in the first binding, would need an index and
  // could not be shared.
  return root->Get_Response()
      ->Get_Search_group()
      ->Get_Search_object()
      ->Get_Search_unit()
      ->Get_Tax_report()
      ->Get_Tax_parcel()
      ->Get_Property()
      ->Get_Ownership()
      ->Get_Owner();
}

TEST(DatatraceBindings, OwnersOfBothBindingsShareOneInterface) {
  const std::string text = ReadFixture("legal.xml");
  // The root is a temporary that lives until the end of the full expression, so it is still there
  // while the owner is renamed. Each line parses the text afresh; otherwise the second rename
  // would give "JR JR".
  EXPECT_EQ(RenameOwner(*ParcelOwner(First(text))), u"SMITH JOHN JR");
  EXPECT_EQ(RenameOwner(*ParcelOwner(Second(text))), u"SMITH JOHN JR");
}

}  // namespace
