#pragma once
// What the output tests share: a frame with the output extension on page files of a known look,
// a client that records the usage events it is asked to send, the PDF spool, and the answer of
// the print options dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <functional>
#include <memory>

#include "imaging/output/ImageFrameOutput.h"
#include "imaging/output/PrintOptionsWindow.h"
#include "platform/image/gui/DocumentImage.h"
#include "tests/support/ImageFrameFixture.h"
#include "tests/support/PrintSpool.h"

namespace corvinel::testing {

class OutputTest : public FrameTest {
 protected:
  TImageFrameExtensions Extensions() override { return OutputExtensions(); }
  void SetUp() override {
    FrameTest::SetUp();
    Spool = std::make_unique<TPrintSpool>();
  }
  void TearDown() override {
    Frame.reset();
    Spool.reset();
    FrameTest::TearDown();
  }
  // The frame's output extension.
  TImageFrameOutput& Output() const { return *Frame->Extension<TImageFrameOutput>(); }
  // Answers the print options dialog: Setup picks the choices, then OK is pressed.
  void AnswerOptions(const std::function<void(TfrmPrintOptionsImaging&)>& Setup) {
    Ui.AnswerModal("frmPrintOptionsImaging", [Setup](QDialog& d) {
      auto& dialog = dynamic_cast<TfrmPrintOptionsImaging&>(d);
      if (Setup) Setup(dialog);
      dialog.butOKClick();
      return dialog.result() == ui::mrOK ? int(ui::mrOK) : int(ui::mrCancel);
    });
  }

  std::unique_ptr<TPrintSpool> Spool;
};

}  // namespace corvinel::testing
