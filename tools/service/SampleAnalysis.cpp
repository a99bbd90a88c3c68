/*
 * Gives the analysis settings as one text of Name=Value lines, each ended by CR LF. Numbered
 * prefixes such as Assignment0 and Manual1 group the lines that belong to one rule, and the text
 * is fixed, so each call returns the same settings.
 */
#include "tools/service/SampleAnalysis.h"

namespace corvinel::tools {

std::string SampleAnalysisSettings() {
  // A finding packs its own fields into the value, parted by "||" and again written Name=Value.
  // Only the first equal sign of a line therefore ends the setting's name.
  return "Conveyances=WARRANTY DEED|QUIT CLAIM DEED\r\n"
         "ConveyanceMissing=Description=Missing conveyance||Exception=Vesting not shown from "
         "{Missing Parties}||Apply=1||Score=10\r\n"
         "ConveyanceOOO=Description=Out of order||Requirement=Conveyance {Doc #} is out of "
         "order||Apply=0||Score=3\r\n"
         "ConveyanceInexact=Description=Name differs||Requirement=Names of {Doc #} differ from "
         "the vesting deed||Apply=0||Score=1\r\n"
         "Assignment0_DocType=MORTGAGE\r\n"
         "Assignment0_Releases=RELEASE\r\n"
         "Assignment0_Exception=Description=Open mortgage||Requirement=Release of mortgage "
         "{Doc #} recorded {Rec Date} from {Grantors} to {Grantees}||Apply=0||Score=20\r\n"
         "Assignment0_AssType=1\r\n"
         "Special0_DocType=ASSIGNMENT OF MORTGAGE\r\n"
         "Special0_Exception=Description=Assignment||Exception=Assignment of mortgage {Doc #} to "
         "{Grantees}||Apply=1||Score=0\r\n"
         "Manual0_Exception=Description=Survey||Exception=Any facts a survey would disclose||Apply=1||"
         "Score=0\r\n"
         "Manual1_Exception=Description=Taxes||Exception=Taxes for the current year, a lien not yet "
         "due||Apply=1||Score=0\r\n"
         "EnableLegals=TRUE\r\n"
         "Case=1\r\n"
         "PassScore=30\r\n";
}

}  // namespace corvinel::tools
