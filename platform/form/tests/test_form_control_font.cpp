/*
 * Checks font objects and AssignFont on real widgets through the dispatch interface, as a host
 * would use them. One test lets the object outlive its widget; the other feeds AssignFont bad
 * sources before a good one.
 */
#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "platform/com/Dispatch.h"
#include "platform/com/Status.h"
#include "platform/form/FormControl.h"

namespace corvinel::ui {
namespace {

using com::Variant;

// Sets the size in pixels, so Size has to be converted. The caller owns the widget.
QWidget* MakeWidget(const char* family, int pixels) {
  auto* w = new QWidget;
  QFont f(family);
  f.setPixelSize(pixels);
  w->setFont(f);
  return w;
}

TEST(FontObject, OutlivingItsWindowThrowsInsteadOfTouchingIt) {
  auto* widget = MakeWidget("MS Sans Serif", 13);
  auto font = FontObject(*widget).ToDispatch();
  ASSERT_TRUE(font);
  // 13 * 72 / 96 is 9.75, rounded to 10.
  EXPECT_EQ(com::GetProperty(*font, "Size").ToInt32(), 10);
  delete widget;
  // The font object throws Exception itself; through the dispatch call it arrives as EOleError.
  EXPECT_THROW(com::GetProperty(*font, "Name"), com::EOleError);
  EXPECT_THROW(com::SetProperty(*font, "Bold", Variant(true)), com::EOleError);
}

TEST(FontObject, AssignRefusesBadSourcesAndLeavesTheFontAsItWas) {
  std::unique_ptr<QWidget> target(MakeWidget("MS Sans Serif", 13));
  std::unique_ptr<QWidget> source(MakeWidget("Arial", 16));
  auto sourceFont = FontObject(*source).ToDispatch();

  try {
    AssignFont(*target, Variant(std::shared_ptr<com::IDispatch>()));
    ADD_FAILURE() << "an empty reference was taken";
  } catch (const com::EOleError& e) {
    EXPECT_EQ(e.Code(), com::E_POINTER);
  }
  // A source whose Name cannot be a font: nothing of it is taken, not even its size.
  QFont nameless = source->font();
  nameless.setFamily(QString());
  source->setFont(nameless);
  // Name is checked before anything is set, so the target keeps both family and pixel size.
  EXPECT_THROW(AssignFont(*target, Variant(sourceFont)), com::EOleError);
  EXPECT_EQ(target->font().family().toStdString(), "MS Sans Serif");
  EXPECT_EQ(target->font().pixelSize(), 13);
  EXPECT_THROW(com::SetProperty(*sourceFont, "Name", Variant(u"")), com::EOleError);

  com::SetProperty(*sourceFont, "Name", Variant(u"Arial"));
  com::SetProperty(*sourceFont, "Italic", Variant(true));
  AssignFont(*target, Variant(sourceFont));
  EXPECT_EQ(target->font().family().toStdString(), "Arial");
  // 16 * 72 / 96 is 12.
  EXPECT_EQ(target->font().pointSize(), 12);  // 16 pixels
  EXPECT_TRUE(target->font().italic());
}

}  // namespace
}  // namespace corvinel::ui
