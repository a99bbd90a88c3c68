#pragma once
// The identity report document (root "IdentityReport"): the screening of one party name
// against the sanctions list and the fraud-alert list, with one Match per hit. Typed bindings
// over the XML data binding layer. Reading or writing a child element that is missing creates
// it as the last child, so elements appear in the order they were first touched.
// The binding classes are their own interfaces: each IXML name stands for its TXML class.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/xml/DataBinding.h"

namespace corvinel {

class TXMLPartyType;
class TXMLPartyTypeList;
class TXMLCustomIDsType;
class TXMLSID;
class TXMLMatches;
class TXMLMatch;
class TXMLAddressType;
class TXMLReportType;
class TXMLReportTypeList;
class TXMLCDateType;

class TXMLIdentityReport : public xml::TXMLNode {
 public:
  void AfterConstruction() override;

  bool Get_bRepFound();
  std::u16string Get_dSearchedAt();
  std::u16string Get_dLastUpdated();
  std::shared_ptr<TXMLPartyType> Get_Party();
  std::shared_ptr<TXMLMatches> Get_Matches();
  std::shared_ptr<TXMLReportTypeList> Get_Report();
  void Set_bRepFound(bool value);
  void Set_dSearchedAt(std::u16string_view value);
  void Set_dLastUpdated(std::u16string_view value);

 private:
  TXMLReportTypeList* report_ = nullptr;  // owned by this node
};

class TXMLPartyType : public xml::TXMLNode {
 public:
  void AfterConstruction() override;

  bool Get_bIsBusinessName();
  std::u16string Get_bPerformSearch();
  std::u16string Get_sPartyRole();
  std::u16string Get_sFirstName();
  std::u16string Get_sMiddleName();
  std::u16string Get_sLastName();
  std::shared_ptr<TXMLCustomIDsType> Get_CustomIDs();
  std::u16string Get_sText();
  void Set_bIsBusinessName(bool value);
  void Set_bPerformSearch(std::u16string_view value);
  void Set_sPartyRole(std::u16string_view value);
  void Set_sFirstName(std::u16string_view value);
  void Set_sMiddleName(std::u16string_view value);
  void Set_sLastName(std::u16string_view value);
  void Set_sText(std::u16string_view value);
};

// The repeated Party elements of a Match.
class TXMLPartyTypeList : public xml::TXMLNodeCollection {
 public:
  std::shared_ptr<TXMLPartyType> Add();
  std::shared_ptr<TXMLPartyType> Insert(int index);
  std::shared_ptr<TXMLPartyType> Items(int index);
};

class TXMLCustomIDsType : public xml::TXMLNodeCollection {
 public:
  void AfterConstruction() override;
  std::shared_ptr<TXMLSID> sID(int index);
  std::shared_ptr<TXMLSID> Add();
  std::shared_ptr<TXMLSID> Insert(int index);
};

class TXMLSID : public xml::TXMLNode {
 public:
  bool Get_bPerformSearch();
  std::u16string Get_sName();
  void Set_bPerformSearch(bool value);
  void Set_sName(std::u16string_view value);
};

class TXMLMatches : public xml::TXMLNodeCollection {
 public:
  void AfterConstruction() override;
  std::shared_ptr<TXMLMatch> Match(int index);
  std::shared_ptr<TXMLMatch> Add();
  std::shared_ptr<TXMLMatch> Insert(int index);
};

class TXMLMatch : public xml::TXMLNode {
 public:
  void AfterConstruction() override;

  std::u16string Get_sRepName();
  std::u16string Get_sRepType();
  std::shared_ptr<TXMLPartyTypeList> Get_Party();
  std::shared_ptr<TXMLAddressType> Get_Address();
  std::u16string Get_sRef();
  std::u16string Get_sRefURL();
  std::u16string Get_sDate();
  std::u16string Get_sText();
  std::u16string Get_sEntity();
  void Set_sRepName(std::u16string_view value);
  void Set_sRepType(std::u16string_view value);
  void Set_sRef(std::u16string_view value);
  void Set_sRefURL(std::u16string_view value);
  void Set_sDate(std::u16string_view value);
  void Set_sText(std::u16string_view value);
  void Set_sEntity(std::u16string_view value);

 private:
  TXMLPartyTypeList* party_ = nullptr;  // owned by this node
};

class TXMLAddressType : public xml::TXMLNode {
 public:
  std::int32_t Get_iAddressId();
  std::u16string Get_sAddressType();
  std::u16string Get_sStreetNumber();
  std::u16string Get_sStreetName();
  std::u16string Get_sStreetDirection();
  std::u16string Get_sStreetType();
  std::u16string Get_sUnitNumber();
  std::u16string Get_sUnitType();
  std::u16string Get_sCity();
  std::u16string Get_sState();
  std::u16string Get_sZip();
  void Set_iAddressId(std::int32_t value);
  void Set_sAddressType(std::u16string_view value);
  void Set_sStreetNumber(std::u16string_view value);
  void Set_sStreetName(std::u16string_view value);
  void Set_sStreetDirection(std::u16string_view value);
  void Set_sStreetType(std::u16string_view value);
  void Set_sUnitNumber(std::u16string_view value);
  void Set_sUnitType(std::u16string_view value);
  void Set_sCity(std::u16string_view value);
  void Set_sState(std::u16string_view value);
  void Set_sZip(std::u16string_view value);
};

class TXMLReportType : public xml::TXMLNode {
 public:
  void AfterConstruction() override;

  std::u16string Get_sName();
  std::u16string Get_sHTML();
  std::u16string Get_sXML();
  std::u16string Get_sPDF();
  std::u16string Get_sCSV();
  std::shared_ptr<TXMLCDateType> Get_cDate();
  void Set_sName(std::u16string_view value);
  void Set_sHTML(std::u16string_view value);
  void Set_sXML(std::u16string_view value);
  void Set_sPDF(std::u16string_view value);
  void Set_sCSV(std::u16string_view value);
};

// The repeated Report elements of the root.
class TXMLReportTypeList : public xml::TXMLNodeCollection {
 public:
  std::shared_ptr<TXMLReportType> Add();
  std::shared_ptr<TXMLReportType> Insert(int index);
  std::shared_ptr<TXMLReportType> Items(int index);
};

class TXMLCDateType : public xml::TXMLNode {
 public:
  bool Get_IsParsed();
  std::int32_t Get_iMonth();
  std::int32_t Get_iDay();
  std::int32_t Get_iYear();
  std::u16string Get_YYYYMMDD();
  void Set_IsParsed(bool value);
  void Set_iMonth(std::int32_t value);
  void Set_iDay(std::int32_t value);
  void Set_iYear(std::int32_t value);
  void Set_YYYYMMDD(std::u16string_view value);
};

using IXMLIdentityReport = TXMLIdentityReport;
using IXMLPartyType = TXMLPartyType;
using IXMLPartyTypeList = TXMLPartyTypeList;
using IXMLCustomIDsType = TXMLCustomIDsType;
using IXMLSID = TXMLSID;
using IXMLMatches = TXMLMatches;
using IXMLMatch = TXMLMatch;
using IXMLAddressType = TXMLAddressType;
using IXMLReportType = TXMLReportType;
using IXMLReportTypeList = TXMLReportTypeList;
using IXMLCDateType = TXMLCDateType;

// A new document, XML version "1.0", with its root "IdentityReport" bound. The report's text
// is the root's XML(): the markup without an XML declaration. Any handle keeps the document.
std::shared_ptr<IXMLIdentityReport> NewIdentityReport();

}  // namespace corvinel
