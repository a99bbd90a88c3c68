/*
 * Shows a rendered document in a dialog, one page at a time, and passes it on to the printer or a
 * file. Page changes go through ShowPage, which clamps the index, hands it to the page view and
 * brings the label and buttons into line. The dialog holds the document and the view refers to it,
 * so painting, printing and saving work from the same pages.
 */
#include "platform/report/Preview.h"
#include "platform/ui/Connect.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "platform/print/PrintDialogs.h"
#include "platform/print/Printer.h"
#include "platform/text/Text.h"
#include "platform/ui/QtText.h"
#include "platform/ui/QtUi.h"

namespace corvinel::report {

// One page, scaled to the width it is given, on a white sheet.
class TfrmReportPreview::TPageView : public QWidget {
 public:
  TPageView(const TReportDocument& Document, QWidget* Parent)
      : QWidget(Parent), document_(Document) {
    setObjectName("PageView");
    setMinimumSize(200, 150);
  }
  int Page = 0;

  // Keeps the page's proportions: a 612 by 792 page given a width of 850 asks for 850 * 792 / 612
  // = 1100. Without pages it returns the minimum height.
  int heightForWidth(int w) const override {
    if (document_.Pages.empty()) return 150;
    const QSizeF s = document_.Pages[static_cast<size_t>(Page)].Size;
    return static_cast<int>(w * s.height() / s.width());
  }
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::darkGray);
    if (document_.Pages.empty()) return;
    const QSizeF s = document_.Pages[static_cast<size_t>(Page)].Size;
    // The smaller ratio wins, so the whole sheet fits with 8 pixels free on each side. In a 1000
    // by 700 view a 612 by 792 page gives min(984 / 612, 684 / 792) = 0.86, and the height
    // decides.
    const double scale = std::min((width() - 16) / s.width(), (height() - 16) / s.height());
    const QRectF sheet((width() - s.width() * scale) / 2, 8, s.width() * scale, s.height() * scale);
    painter.fillRect(sheet, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // PaintPage draws from the origin, so the sheet's corner is moved there first.
    painter.translate(sheet.topLeft());
    document_.PaintPage(painter, Page, scale);
  }

 private:
  // Refers to the dialog's member. That member is destroyed before QWidget deletes its children,
  // so a destructor added to this class must not use it.
  const TReportDocument& document_;
};

TfrmReportPreview::TfrmReportPreview(TReportDocument Document, QWidget* Parent)
    : QDialog(Parent), document_(std::move(Document)) {
  setObjectName(kPreviewName);
  setWindowTitle(
      ui::ToQString("Print Preview" + (document_.Title.empty() ? "" : " - " + document_.Title)));
  auto* outer = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(name);
    // Otherwise Enter in the dialog could press one of these buttons.
    b->setAutoDefault(false);
    bar->addWidget(b);
    return b;
  };
  btnFirst_ = button("btnFirst", "|<");
  btnPrior_ = button("btnPrior", "<");
  btnNext_ = button("btnNext", ">");
  btnLast_ = button("btnLast", ">|");
  lblPage_ = new QLabel(this);
  lblPage_->setObjectName("lblPage");
  bar->addWidget(lblPage_);
  bar->addStretch(1);
  QPushButton* print = button("btnPrint", "&Print...");
  QPushButton* save = button("btnSave", "&Save...");
  QPushButton* close = button("btnClose", "&Close");
  outer->addLayout(bar);
  // Has to exist before ShowPage(0) below, which writes to it.
  view_ = new TPageView(document_, this);
  outer->addWidget(view_, 1);

  ui::Connect(btnFirst_, &QPushButton::clicked, this, [this] { ShowPage(0); });
  ui::Connect(btnPrior_, &QPushButton::clicked, this, [this] { ShowPage(current_ - 1); });
  ui::Connect(btnNext_, &QPushButton::clicked, this, [this] { ShowPage(current_ + 1); });
  ui::Connect(btnLast_, &QPushButton::clicked, this,
              [this] { ShowPage(static_cast<int>(document_.Pages.size()) - 1); });
  ui::Connect(print, &QPushButton::clicked, this, [this] { PrintDocument(); });
  ui::Connect(save, &QPushButton::clicked, this, [this] { SaveDocument(); });
  ui::Connect(close, &QPushButton::clicked, this, &QDialog::accept);
  // Without pages there is nothing to print or save, and the current-page choice in PrintDocument
  // needs a page to index.
  print->setEnabled(!document_.Pages.empty());
  save->setEnabled(!document_.Pages.empty());
  resize(1000, 720);
  ShowPage(0);
}

TfrmReportPreview::~TfrmReportPreview() = default;

void TfrmReportPreview::ShowPage(int Index) {
  const int count = static_cast<int>(document_.Pages.size());
  // The buttons pass current_ - 1 and current_ + 1 unchecked and rely on this clamp. With no pages
  // the index stays 0 and the label reads "Page 0 of 0".
  current_ = std::clamp(Index, 0, std::max(count - 1, 0));
  view_->Page = current_;
  view_->update();
  lblPage_->setText(QString("Page %1 of %2").arg(count ? current_ + 1 : 0).arg(count));
  btnFirst_->setEnabled(current_ > 0);
  btnPrior_->setEnabled(current_ > 0);
  btnNext_->setEnabled(current_ + 1 < count);
  btnLast_->setEnabled(current_ + 1 < count);
}

bool TfrmReportPreview::PrintDocument() {
  print::TPrinter& printer = print::Printer();
  print::TPrintDialogRequest request;
  request.MaxPage = std::max(1, static_cast<int>(document_.Pages.size()));
  if (!print::ExecutePrintDialog(printer, request)) return false;
  // The range is cut from a copy, so the preview keeps its full document.
  TReportDocument chosen = document_;
  if (request.Range == print::TPrintRange::Pages && request.FromPage > 0) {
    // Pages are counted from 1 in the dialog and from 0 here, with the end exclusive. Pages 2 to 3
    // of 5 give from = 1 and to = 3, which takes indexes 1 and 2. Where to falls below from, the
    // larger of the two makes the range empty.
    const int from = std::max(request.FromPage, 1) - 1;
    const int to = std::min(request.ToPage, static_cast<int>(document_.Pages.size()));
    chosen.Pages.assign(document_.Pages.begin() + from,
                        document_.Pages.begin() + std::max(from, to));
  } else if (request.Range == print::TPrintRange::CurrentPage) {
    chosen.Pages = {document_.Pages[static_cast<size_t>(current_)]};
  }
  chosen.Print(printer);
  return true;
}

bool TfrmReportPreview::SaveDocument() {
  static const char* const kFilters[] = {"Comma separated (*.csv)", "Text file (*.txt)",
                                         "HTML file (*.htm)"};
  static const char* const kExtensions[] = {".csv", ".txt", ".htm"};
  QFileDialog dialog(this, "Save Report");
  dialog.setObjectName(kPreviewSaveDialogName);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({kFilters[0], kFilters[1], kFilters[2]});
  if (ui::ShowModal(dialog) != ui::mrOK || dialog.selectedFiles().isEmpty()) return false;
  std::string path = ui::FromQString(dialog.selectedFiles().front());
  int filter = 0;
  for (int i = 0; i < 3; ++i)
    if (dialog.selectedNameFilter() == kFilters[i]) filter = i;
  // SaveToFile picks the format by extension and returns false for one it does not know. Then the
  // chosen filter's extension is added: "report" with the text filter becomes "report.txt". A
  // known extension that was typed wins over the filter.
  if (!document_.SaveToFile(path)) {
    path += kExtensions[filter];
    document_.SaveToFile(path);
  }
  return true;
}

void Preview(const TReportDocument& Document) {
  TfrmReportPreview preview(Document);
  ui::ShowModal(preview);
}

}  // namespace corvinel::report
