#pragma once
// Data packets of the title-plant lookup as its callers write them and as it must answer: the
// server properties a caller sends, and the rows of the legal packet of the sample title plant
// (tools/service/SampleTitlePlant.h).
#include <string>
#include <utility>
#include <vector>

namespace corvinel::testing {

// The server properties as a data packet, written here as a caller sends it.
inline std::string Properties(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"PropertyName\" fieldtype=\"string\" WIDTH=\"1024\"/>"
      "<FIELD attrname=\"PropertyValue\" fieldtype=\"string\" WIDTH=\"1024\"/>"
      "</FIELDS><PARAMS/></METADATA><ROWDATA>";
  for (const auto& [name, value] : rows)
    out += "<ROW PropertyName=\"" + name + "\" PropertyValue=\"" + value + "\"/>";
  return out + "</ROWDATA></DATAPACKET>";
}

// One row of the legal packet: the sample plant's fixed values around book, lot and name.
inline std::string LegalRow(const std::string& book, const std::string& lot,
                            const std::string& name) {
  return "<ROW book=\"" + book + "\" page=\"17\" block=\"B\" lot=\"" + lot +
         "\" tax_id=\"12-34-567\" legal=\"Oak Grove subdivision\" name=\"" + name +
         "\" arb_section=\"\" arb_township_number=\"\" arb_township_dir=\"\" "
         "arb_range_number=\"\" arb_range_dir=\"\" arb_half_quarter=\"\" arb_number=\"\" "
         "section=\"14\" section_township_number=\"2\" section_township_dir=\"S\" "
         "section_range_number=\"9\" section_range_dir=\"E\" section_half_quarter=\"\"/>";
}

inline const std::string kLegalFields =
    "<FIELD attrname=\"book\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"page\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"block\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"lot\" fieldtype=\"string\" WIDTH=\"10\"/>"
    "<FIELD attrname=\"tax_id\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"legal\" fieldtype=\"string\" WIDTH=\"255\"/>"
    "<FIELD attrname=\"name\" fieldtype=\"string\" WIDTH=\"255\"/>"
    "<FIELD attrname=\"arb_section\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_township_number\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_township_dir\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_range_number\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_range_dir\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_half_quarter\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"arb_number\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section_township_number\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section_township_dir\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section_range_number\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section_range_dir\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"section_half_quarter\" fieldtype=\"string\" WIDTH=\"30\"/>"
    "<FIELD attrname=\"generic\" fieldtype=\"string\" WIDTH=\"1024\"/>";

inline std::string LegalPacket(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<DATAPACKET Version=\"2.0\"><METADATA>"
         "<FIELDS>" +
         kLegalFields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows +
         "</ROWDATA></DATAPACKET>\n";
}

}  // namespace corvinel::testing
