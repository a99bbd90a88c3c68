/*
 * Lets the user edit a legal description, or copy part of one, in a modal dialog that works on the
 * caller's own string. The constructor builds the memo and the two buttons, which end the dialog
 * with mrOK or mrCancel. ShowLegal then loads the memo, picks the captions from IndexLegal, waits
 * for the dialog to close and writes the string only on mrOK.
 */
#include "searchmanager/analysiswindow/LegalWindow.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Conversions.h"
#include "platform/form/FormControl.h"
#include "platform/ui/Connect.h"
#include "platform/ui/QtUi.h"
#include "platform/ui/UiServices.h"
#include "searchmanager/analysiswindow/MemoText.h"

namespace corvinel {

TfrmLegal::TfrmLegal(QWidget* parent) : QDialog(parent) {
  ui::ShapeForm(*this, {"frmLegal", "Legal", 460, 300, 13});
  memLegal_ = new QPlainTextEdit(this);
  memLegal_->setObjectName("memLegal");
  memLegal_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  btnOK_ = new QPushButton("&OK", this);
  btnOK_->setObjectName("btnOK");
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton("&Cancel", this);
  btnCancel_->setObjectName("btnCancel");
  ui::Connect(btnOK_, &QPushButton::clicked, this, [this] { done(ui::mrOK); });
  ui::Connect(btnCancel_, &QPushButton::clicked, this, [this] { done(ui::mrCancel); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(memLegal_, 1);
  layout->addLayout(buttons);
}

bool TfrmLegal::ShowLegal(std::string& Legal) {
  memLegal_->setPlainText(ToMemo(Legal));
  setWindowTitle(IndexLegal ? "Index Legal" : "Order Legal");
  btnOK_->setText(IndexLegal ? "C&opy" : "&OK");
  if (ui::ShowModal(*this) != ui::mrOK) return false;
  const QTextCursor cursor = memLegal_->textCursor();
  // A selection is taken as it stands, so one that ends in a line break keeps it; only the whole
  // text is trimmed.
  if (IndexLegal && cursor.hasSelection()) Legal = FromMemo(cursor.selectedText());
  else Legal = TrimTrailingCRLF(FromMemo(memLegal_->toPlainText()));
  return true;
}

}  // namespace corvinel
