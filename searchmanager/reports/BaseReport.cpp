/*
 * Builds a results report that prints two lines of fields for each record, followed by optional
 * groups of further fields, together with the dialog that offers those groups as tick boxes. The
 * report's constructor lays out the bands once and attaches callbacks to them. The callbacks read
 * the report's flags only when a band is about to print, so flags set after construction still
 * take effect. The dialog just holds the ticks and does not touch a report itself.
 */
#include "searchmanager/reports/BaseReport.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/text/Text.h"
#include "platform/ui/Connect.h"

namespace corvinel {
namespace {

using report::TBandKind;
using report::TReportBand;

}  // namespace

TfrmBaseReport::TfrmBaseReport() : TResultsReport("Base Report") {
  const auto headingFont = Font(true, 9, true);
  const double line1[] = {0, 80, 170, 300, 390, 490};
  const char* captions1[] = {"Filed Date", "Instrument Type", "Document Number",
                             "Book Type",  "Book No",         "Page No"};
  // Shares its first six positions with line1, so the two lines stand in columns, and adds a
  // seventh at 595. Headings and data use the same arrays, so moving a column here moves both.
  const double line2[] = {0, 80, 170, 300, 390, 490, 595};
  const char* captions2[] = {
      "Instr Date",      "Consideration",   "Related Document No",    "Rel Book Type",
      "Rel Book Number", "Related Page No", "Related Instrument Type"};
  // Both heading bands get the same labels. The band's name goes into each label's name to keep
  // the two sets apart.
  for (TReportBand* band : {&PageHeadings(), &TitleHeadings()}) {
    for (int i = 0; i < 6; ++i)
      band->AddLabel(band->Name + "H1_" + std::to_string(i), captions1[i], line1[i], 2, 110,
                     headingFont);
    for (int i = 0; i < 7; ++i)
      band->AddLabel(band->Name + "H2_" + std::to_string(i), captions2[i], line2[i], 17, 110,
                     headingFont);
  }

  // The height of 32 takes both rows: the first shape covers 1 to 16 and the second 16 to 31. The
  // data labels at 3 and 18 sit 2 below the top of their shape.
  TReportBand& detail = AddBand("BandDetail", TBandKind::Detail, 32);
  detail.AddShape("QRShape1", QRectF(0, 1, kWidth, 15));
  detail.AddShape("QRShape2", QRectF(0, 16, kWidth, 15));
  // Fields pair with captions by index, so both lists must keep the same order and length. Index
  // 2, for example, puts "Document Number" at 170 and Index.DocNo at 172.
  const char* fields1[] = {"Index.FiledDate", "Index.DocType", "Index.DocNo",
                           "Index.BookType",  "Index.BookNo",  "Index.PageNo"};
  const char* fields2[] = {"Index.DocDate",     "Index.Consideration", "Related.RDocNo",
                           "Related.RBookType", "Related.RBookNo",     "Related.RPageNo",
                           "Related.RDocType"};
  for (int i = 0; i < 6; ++i)
    detail.AddDataLabel(std::string("QRDB1_") + fields1[i], fields1[i], line1[i] + 2, 3, 100,
                        Font(false, 9));
  for (int i = 0; i < 7; ++i)
    detail.AddDataLabel(std::string("QRDB2_") + fields2[i], fields2[i], line2[i] + 2, 18, 100,
                        Font(false, 9));
  // DoNotShade is read for each detail band as it prints, not when the report is built.
  detail.BeforePrint = [this](TReportBand& band, bool&) {
    ShadeDetail(band, DoNotShade ? QColor(Qt::white) : QColor(221, 221, 221));
  };

  // One line of fields spread over the width; printed when its group is on and a field has a
  // value (fields that cannot be read are passed over).
  auto group = [&](const char* name, const bool& flag, std::vector<const char*> fields,
                   const char* captionName = nullptr, const char* caption = nullptr,
                   bool bold = false) {
    // Each group is a child of the detail band. The flag is held by reference until printing, so
    // it must be a member of the report and not a local of this constructor.
    TReportBand& band = detail.AddChild(name, 14);
    double x = 0;
    if (captionName) {
      band.AddLabel(captionName, caption, 0, 1, 24, Font(false, 9));
      x = 24;
    }
    // Divides what the caption leaves into equal columns. Four fields without a caption start at
    // 0, 1/4, 2/4 and 3/4 of kWidth, and each label is 4 narrower than its column to leave a gap.
    const double step = (kWidth - x) / static_cast<double>(fields.size());
    // Only a field that has the line to itself may stretch, such as a long party name or comment.
    for (size_t i = 0; i < fields.size(); ++i)
      band.AddDataLabel(std::string(name) + "_" + fields[i], fields[i],
                        x + step * static_cast<double>(i), 1, step - 4, Font(bold, 9))
          .AutoStretch = fields.size() == 1;
    // The field list is copied into the callback because the constructor's own list is gone by the
    // time it runs.
    band.BeforePrint = [this, &flag, fields, captionName, caption](TReportBand&, bool& Print) {
      // Only "GR:" and "GE:" go through PartyCaption, while the two comment captions stay fixed.
      // This comes before the flag test, so it also happens for a band that is then not printed.
      if (captionName && caption && std::string(caption) != "LC:" && std::string(caption) != "C:")
        PartyCaption(captionName, caption);
      // A band is left out unless proved useful: one field with a value is enough, and with the
      // flag off no field is read.
      Print = false;
      if (!flag) return;
      for (const char* f : fields)
        if (!FieldOrBlank(f).empty()) Print = true;
    };
  };
  group("BandLand1", ShowLegal, {"Land.Addition", "Land.Subdivision", "Land.Lots", "Land.Blocks"});
  group("BandLand2", ShowLegal,
        {"Land.Units", "Land.Arbs", "Land.PID", "Land.AbstractNo", "Land.AbstractName"});
  group("BandLand3", ShowLegal, {"Land.Sections", "Land.Township", "Land.Range", "Land.Quarters"});
  group("BandLand4", ShowLegal, {"Land.LandComment"}, "QRLabelLC", "LC:");
  group("BandLand5", ShowLegal,
        {"Land.PlatBookType", "Land.PlatBookNo", "Land.PlatPageNo", "Land.PreviousArb",
         "Land.Parcel", "Land.PreviousParcel"});
  group("BandParty1", ShowParty, {"Grantor.Full"}, "lblGrantor", "GR:", true);
  group("BandParty2", ShowParty, {"Grantee.Full"}, "lblGrantee", "GE:", true);
  group("BandParty3", ShowParty, {"Index.Comment"}, "QRLabelC", "C:");
  group("BandRecording", ShowRecording,
        {"Index.CaseNo", "Index.UCCNo", "Index.FilmNo", "Index.LoanNo", "Index.MarketSource"});
  group("BandUser", ShowUserFields,
        {"UserField.sUserField1", "UserField.sUserField2", "UserField.sUserField3",
         "UserField.sUserField4", "UserField.sUserField5"});
  group("BandAddress", ShowAddress,
        {"Address.StreetNo", "Address.StreetDir", "Address.StreetName", "Address.StreetType",
         "Address.UnitType", "Address.UnitNo", "Address.City", "Address.State", "Address.Zip"});
  AddSummaryAndFooter("lblEndMessage", 2);
}

TfrmBaseReportOptions::TfrmBaseReportOptions(QWidget* Parent) : QDialog(Parent) {
  setObjectName("frmBaseReportOptions");
  setWindowTitle("Base Report Options.");
  auto* outer = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* groups = new QGroupBox("Groups to Print:", this);
  groups->setObjectName("GroupBox1");
  auto* g = new QVBoxLayout(groups);
  // Gives each box its parent, which owns and deletes it, so the pointers kept in the dialog must
  // not be deleted separately.
  auto box = [&](QWidget* parent, QVBoxLayout* layout, const char* name, const char* caption,
                 bool ticked) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), parent);
    c->setObjectName(name);
    c->setChecked(ticked);
    layout->addWidget(c);
    return c;
  };
  cbLegal = box(groups, g, "cbLegal", "Legal", true);
  cbParty = box(groups, g, "cbParty", "Party", true);
  cbRecording = box(groups, g, "cbRecording", "Additional Recording", true);
  cbUserFields = box(groups, g, "cbUserFields", "User Fields", true);
  cbAddress = box(groups, g, "cbAddress", "Property Address", true);
  left->addWidget(groups);
  // Sits outside the group box and starts unticked, since it changes how the report looks and not
  // which groups print.
  cbDoNotShade = box(this, left, "cbDoNotShade", "Do Not Shade", false);
  outer->addLayout(left);
  auto* right = new QVBoxLayout();
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(name);
    right->addWidget(b);
    return b;
  };
  QPushButton* ok = button("btnOK", "OK");
  ok->setDefault(true);
  QPushButton* cancel = button("btnCancel", "Cancel");
  QPushButton* all = button("btnAll", "ALL");
  QPushButton* clear = button("btnClear", "Clear");
  right->addStretch(1);
  outer->addLayout(right);
  // OK and Cancel only close the dialog with a result. Cancel does not put the ticks back, so the
  // result has to be checked before they are used.
  ui::Connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ui::Connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  ui::Connect(all, &QPushButton::clicked, this, [this] { btnAllClick(); });
  ui::Connect(clear, &QPushButton::clicked, this, [this] { btnClearClick(); });
}

// Ticks the five groups and leaves the dialog open. cbDoNotShade is not in the list and keeps its
// state, as it does in btnClearClick.
void TfrmBaseReportOptions::btnAllClick() {
  for (QCheckBox* c : {cbLegal, cbParty, cbRecording, cbUserFields, cbAddress}) c->setChecked(true);
}

void TfrmBaseReportOptions::btnClearClick() {
  for (QCheckBox* c : {cbLegal, cbParty, cbRecording, cbUserFields, cbAddress})
    c->setChecked(false);
}

}  // namespace corvinel
