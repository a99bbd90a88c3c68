/*
 * Gives typed access to an "IdentityReport" XML document: one party, the matches found and the
 * reports. The XML is the store for the values, and accessors read or write an attribute or child
 * element by its tag; the objects themselves keep only the list pointers report_ and party_. Each
 * AfterConstruction first registers which class stands for which child tag, and the getters for
 * nested elements rely on that. Repeated elements come in two shapes: inside a wrapper element,
 * where the wrapper node is itself the collection, or directly among other children, where a
 * separate list object gathers them.
 */
#include "services/IdentityReport.h"

namespace corvinel {

namespace {

// A collection object lives inside its owner node, which the document owns: handing it out
// with a hold on the document (never storing that hold in the node) avoids a cycle.
template <class T>
std::shared_ptr<T> Hold(const xml::TXMLNode& owner, T* list) {
  // The aliasing constructor of shared_ptr points at the list but counts references on the
  // document. Dropping the last such handle can therefore release the document, but it never
  // deletes the list on its own.
  return std::shared_ptr<T>(owner.OwnerDocument(), list);
}

}  // namespace

// ---- IdentityReport ----

void TXMLIdentityReport::AfterConstruction() {
  // Registration ties a tag to the class its nodes are created as. A new nested element needs a
  // line here as well as its getter, and both must name the same class.
  RegisterChildNode<TXMLPartyType>("Party");
  RegisterChildNode<TXMLMatches>("Matches");
  RegisterChildNode<TXMLReportType>("Report");
  // Report elements sit directly under the root beside Party and Matches, so they need a list
  // object of their own. Only the raw pointer is kept, for Get_Report to wrap in Hold.
  report_ = CreateCollection<TXMLReportTypeList>("Report").get();
  xml::TXMLNode::AfterConstruction();
}

bool TXMLIdentityReport::Get_bRepFound() { return AttributeAsBoolean("bRepFound"); }
// Both times are passed through as text: nothing here parses them or checks their format, so
// callers must agree on one.
std::u16string TXMLIdentityReport::Get_dSearchedAt() { return ChildValue("dSearchedAt"); }
std::u16string TXMLIdentityReport::Get_dLastUpdated() { return ChildValue("dLastUpdated"); }
std::shared_ptr<TXMLPartyType> TXMLIdentityReport::Get_Party() {
  return ChildNodeAs<TXMLPartyType>("Party");
}
std::shared_ptr<TXMLMatches> TXMLIdentityReport::Get_Matches() {
  return ChildNodeAs<TXMLMatches>("Matches");
}
// Unlike Party and Matches, which are single child nodes, this returns a list, and the handle
// keeps the whole document alive while the caller holds it.
std::shared_ptr<TXMLReportTypeList> TXMLIdentityReport::Get_Report() {
  return Hold(*this, report_);
}
// Written with the boolean helper, the counterpart of AttributeAsBoolean in the getter. Going
// through plain SetAttribute would leave the spelling of true and false to the caller.
void TXMLIdentityReport::Set_bRepFound(bool value) { SetAttributeBoolean("bRepFound", value); }
void TXMLIdentityReport::Set_dSearchedAt(std::u16string_view value) {
  SetChildValue("dSearchedAt", value);
}
void TXMLIdentityReport::Set_dLastUpdated(std::u16string_view value) {
  SetChildValue("dLastUpdated", value);
}

// ---- PartyType ----

void TXMLPartyType::AfterConstruction() {
  // Only CustomIDs needs registering, since the other children are read as plain text values and
  // not as typed nodes.
  RegisterChildNode<TXMLCustomIDsType>("CustomIDs");
  xml::TXMLNode::AfterConstruction();
}

bool TXMLPartyType::Get_bIsBusinessName() { return AttributeAsBoolean("bIsBusinessName"); }
// This attribute is handled as text, although the one of the same name on TXMLSID is a boolean.
// Callers get the exact string and have to interpret it themselves.
std::u16string TXMLPartyType::Get_bPerformSearch() { return Attribute("bPerformSearch"); }
std::u16string TXMLPartyType::Get_sPartyRole() { return ChildValue("sPartyRole"); }
std::u16string TXMLPartyType::Get_sFirstName() { return ChildValue("sFirstName"); }
std::u16string TXMLPartyType::Get_sMiddleName() { return ChildValue("sMiddleName"); }
std::u16string TXMLPartyType::Get_sLastName() { return ChildValue("sLastName"); }
std::shared_ptr<TXMLCustomIDsType> TXMLPartyType::Get_CustomIDs() {
  return ChildNodeAs<TXMLCustomIDsType>("CustomIDs");
}
std::u16string TXMLPartyType::Get_sText() { return ChildValue("sText"); }
void TXMLPartyType::Set_bIsBusinessName(bool value) {
  SetAttributeBoolean("bIsBusinessName", value);
}
void TXMLPartyType::Set_bPerformSearch(std::u16string_view value) {
  SetAttribute("bPerformSearch", value);
}
void TXMLPartyType::Set_sPartyRole(std::u16string_view value) {
  SetChildValue("sPartyRole", value);
}
void TXMLPartyType::Set_sFirstName(std::u16string_view value) {
  SetChildValue("sFirstName", value);
}
void TXMLPartyType::Set_sMiddleName(std::u16string_view value) {
  SetChildValue("sMiddleName", value);
}
void TXMLPartyType::Set_sLastName(std::u16string_view value) { SetChildValue("sLastName", value); }
void TXMLPartyType::Set_sText(std::u16string_view value) { SetChildValue("sText", value); }

// This list serves the parties of a match; the root's own Party is a single node. Its tag is given
// by CreateCollection in TXMLMatch::AfterConstruction, so no SetItemTag call appears with these
// methods.
std::shared_ptr<TXMLPartyType> TXMLPartyTypeList::Add() { return AddItemAs<TXMLPartyType>(); }
std::shared_ptr<TXMLPartyType> TXMLPartyTypeList::Insert(int index) {
  return InsertItemAs<TXMLPartyType>(index);
}
std::shared_ptr<TXMLPartyType> TXMLPartyTypeList::Items(int index) {
  return ItemAs<TXMLPartyType>(index);
}

// ---- CustomIDs / sID ----

void TXMLCustomIDsType::AfterConstruction() {
  RegisterChildNode<TXMLSID>("sID");
  // The CustomIDs element is itself the collection, and this makes its sID children the items. The
  // tag has to match the one registered just above, or new items would not get the TXMLSID class.
  SetItemTag("sID");
  xml::TXMLNodeCollection::AfterConstruction();
}
std::shared_ptr<TXMLSID> TXMLCustomIDsType::sID(int index) { return ItemAs<TXMLSID>(index); }
std::shared_ptr<TXMLSID> TXMLCustomIDsType::Add() { return AddItemAs<TXMLSID>(); }
std::shared_ptr<TXMLSID> TXMLCustomIDsType::Insert(int index) {
  return InsertItemAs<TXMLSID>(index);
}

// A real boolean here, unlike the text attribute on TXMLPartyType, so the two values cannot be
// copied across without converting.
bool TXMLSID::Get_bPerformSearch() { return AttributeAsBoolean("bPerformSearch"); }
std::u16string TXMLSID::Get_sName() { return Attribute("sName"); }
void TXMLSID::Set_bPerformSearch(bool value) { SetAttributeBoolean("bPerformSearch", value); }
void TXMLSID::Set_sName(std::u16string_view value) { SetAttribute("sName", value); }

// ---- Matches / Match ----

void TXMLMatches::AfterConstruction() {
  RegisterChildNode<TXMLMatch>("Match");
  // Matches follows the wrapper shape too: its items are the Match children, reached by index
  // through Match, Add and Insert.
  SetItemTag("Match");
  xml::TXMLNodeCollection::AfterConstruction();
}
std::shared_ptr<TXMLMatch> TXMLMatches::Match(int index) { return ItemAs<TXMLMatch>(index); }
std::shared_ptr<TXMLMatch> TXMLMatches::Add() { return AddItemAs<TXMLMatch>(); }
std::shared_ptr<TXMLMatch> TXMLMatches::Insert(int index) { return InsertItemAs<TXMLMatch>(index); }

void TXMLMatch::AfterConstruction() {
  // TXMLPartyType is registered again because registration belongs to the node whose children it
  // describes; the root's entry covers only the root's own Party.
  RegisterChildNode<TXMLPartyType>("Party");
  RegisterChildNode<TXMLAddressType>("Address");
  // A match may name several parties, so they are gathered in a list, while Address stays a single
  // child. The raw pointer is handed out only through Get_Party.
  party_ = CreateCollection<TXMLPartyTypeList>("Party").get();
  xml::TXMLNode::AfterConstruction();
}

std::u16string TXMLMatch::Get_sRepName() { return ChildValue("sRepName"); }
std::u16string TXMLMatch::Get_sRepType() { return ChildValue("sRepType"); }
// Despite the shared name, this returns a list, where TXMLIdentityReport::Get_Party returns one
// node.
std::shared_ptr<TXMLPartyTypeList> TXMLMatch::Get_Party() { return Hold(*this, party_); }
std::shared_ptr<TXMLAddressType> TXMLMatch::Get_Address() {
  return ChildNodeAs<TXMLAddressType>("Address");
}
std::u16string TXMLMatch::Get_sRef() { return ChildValue("sRef"); }
std::u16string TXMLMatch::Get_sRefURL() { return ChildValue("sRefURL"); }
std::u16string TXMLMatch::Get_sDate() { return ChildValue("sDate"); }
std::u16string TXMLMatch::Get_sText() { return ChildValue("sText"); }
std::u16string TXMLMatch::Get_sEntity() { return ChildValue("sEntity"); }
void TXMLMatch::Set_sRepName(std::u16string_view value) { SetChildValue("sRepName", value); }
void TXMLMatch::Set_sRepType(std::u16string_view value) { SetChildValue("sRepType", value); }
void TXMLMatch::Set_sRef(std::u16string_view value) { SetChildValue("sRef", value); }
void TXMLMatch::Set_sRefURL(std::u16string_view value) { SetChildValue("sRefURL", value); }
void TXMLMatch::Set_sDate(std::u16string_view value) { SetChildValue("sDate", value); }
void TXMLMatch::Set_sText(std::u16string_view value) { SetChildValue("sText", value); }
void TXMLMatch::Set_sEntity(std::u16string_view value) { SetChildValue("sEntity", value); }

// ---- AddressType ----

std::int32_t TXMLAddressType::Get_iAddressId() { return ChildValueAsInteger("iAddressId"); }
std::u16string TXMLAddressType::Get_sAddressType() { return ChildValue("sAddressType"); }
std::u16string TXMLAddressType::Get_sStreetNumber() { return ChildValue("sStreetNumber"); }
std::u16string TXMLAddressType::Get_sStreetName() { return ChildValue("sStreetName"); }
std::u16string TXMLAddressType::Get_sStreetDirection() { return ChildValue("sStreetDirection"); }
std::u16string TXMLAddressType::Get_sStreetType() { return ChildValue("sStreetType"); }
std::u16string TXMLAddressType::Get_sUnitNumber() { return ChildValue("sUnitNumber"); }
std::u16string TXMLAddressType::Get_sUnitType() { return ChildValue("sUnitType"); }
std::u16string TXMLAddressType::Get_sCity() { return ChildValue("sCity"); }
std::u16string TXMLAddressType::Get_sState() { return ChildValue("sState"); }
std::u16string TXMLAddressType::Get_sZip() { return ChildValue("sZip"); }
// Takes an integer where the other setters take text, in step with ChildValueAsInteger in the
// getter.
void TXMLAddressType::Set_iAddressId(std::int32_t value) { SetChildValue("iAddressId", value); }
void TXMLAddressType::Set_sAddressType(std::u16string_view value) {
  SetChildValue("sAddressType", value);
}
void TXMLAddressType::Set_sStreetNumber(std::u16string_view value) {
  SetChildValue("sStreetNumber", value);
}
void TXMLAddressType::Set_sStreetName(std::u16string_view value) {
  SetChildValue("sStreetName", value);
}
void TXMLAddressType::Set_sStreetDirection(std::u16string_view value) {
  SetChildValue("sStreetDirection", value);
}
void TXMLAddressType::Set_sStreetType(std::u16string_view value) {
  SetChildValue("sStreetType", value);
}
void TXMLAddressType::Set_sUnitNumber(std::u16string_view value) {
  SetChildValue("sUnitNumber", value);
}
void TXMLAddressType::Set_sUnitType(std::u16string_view value) {
  SetChildValue("sUnitType", value);
}
void TXMLAddressType::Set_sCity(std::u16string_view value) { SetChildValue("sCity", value); }
void TXMLAddressType::Set_sState(std::u16string_view value) { SetChildValue("sState", value); }
void TXMLAddressType::Set_sZip(std::u16string_view value) { SetChildValue("sZip", value); }

// ---- ReportType / CDateType ----

void TXMLReportType::AfterConstruction() {
  // The date is the only child with a structure of its own; the report bodies are plain text
  // children.
  RegisterChildNode<TXMLCDateType>("cDate");
  xml::TXMLNode::AfterConstruction();
}

// The name is an attribute, whereas the four bodies are separate child elements. Setting one body
// leaves the others as they are, so several forms can be present at once.
std::u16string TXMLReportType::Get_sName() { return Attribute("sName"); }
std::u16string TXMLReportType::Get_sHTML() { return ChildValue("sHTML"); }
std::u16string TXMLReportType::Get_sXML() { return ChildValue("sXML"); }
std::u16string TXMLReportType::Get_sPDF() { return ChildValue("sPDF"); }
std::u16string TXMLReportType::Get_sCSV() { return ChildValue("sCSV"); }
std::shared_ptr<TXMLCDateType> TXMLReportType::Get_cDate() {
  return ChildNodeAs<TXMLCDateType>("cDate");
}
void TXMLReportType::Set_sName(std::u16string_view value) { SetAttribute("sName", value); }
void TXMLReportType::Set_sHTML(std::u16string_view value) { SetChildValue("sHTML", value); }
void TXMLReportType::Set_sXML(std::u16string_view value) { SetChildValue("sXML", value); }
// The value travels as XML text, which cannot hold arbitrary bytes, so binary content has to be
// turned into text before it gets here.
void TXMLReportType::Set_sPDF(std::u16string_view value) { SetChildValue("sPDF", value); }
void TXMLReportType::Set_sCSV(std::u16string_view value) { SetChildValue("sCSV", value); }

// The items are the root's Report elements; the list is created in
// TXMLIdentityReport::AfterConstruction.
std::shared_ptr<TXMLReportType> TXMLReportTypeList::Add() { return AddItemAs<TXMLReportType>(); }
std::shared_ptr<TXMLReportType> TXMLReportTypeList::Insert(int index) {
  return InsertItemAs<TXMLReportType>(index);
}
std::shared_ptr<TXMLReportType> TXMLReportTypeList::Items(int index) {
  return ItemAs<TXMLReportType>(index);
}

bool TXMLCDateType::Get_IsParsed() { return AttributeAsBoolean("IsParsed"); }
// The parts are returned as stored, without a range check, so a month of 13 would come back as 13.
std::int32_t TXMLCDateType::Get_iMonth() { return ChildValueAsInteger("iMonth"); }
std::int32_t TXMLCDateType::Get_iDay() { return ChildValueAsInteger("iDay"); }
std::int32_t TXMLCDateType::Get_iYear() { return ChildValueAsInteger("iYear"); }
std::u16string TXMLCDateType::Get_YYYYMMDD() { return ChildValue("YYYYMMDD"); }
// The flag, the three numbers and the text form are stored independently. Setting iYear to 2024,
// iMonth to 3 and iDay to 7 changes neither YYYYMMDD nor IsParsed; a caller who wants them to
// agree must set each one.
void TXMLCDateType::Set_IsParsed(bool value) { SetAttributeBoolean("IsParsed", value); }
void TXMLCDateType::Set_iMonth(std::int32_t value) { SetChildValue("iMonth", value); }
void TXMLCDateType::Set_iDay(std::int32_t value) { SetChildValue("iDay", value); }
void TXMLCDateType::Set_iYear(std::int32_t value) { SetChildValue("iYear", value); }
void TXMLCDateType::Set_YYYYMMDD(std::u16string_view value) { SetChildValue("YYYYMMDD", value); }

std::shared_ptr<IXMLIdentityReport> NewIdentityReport() {
  // Every call starts a separate document. The pointer from New() is only a temporary, so the
  // returned root handle is what the caller must hold on to.
  return xml::TXMLDocument::New()->GetDocBinding<TXMLIdentityReport>("IdentityReport");
}

}  // namespace corvinel
