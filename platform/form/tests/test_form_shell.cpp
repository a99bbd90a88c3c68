// The form window and the unit every control gets from TFormControl: the window's shape, its
// OnDestroy and deletion (once, whoever deletes it first), and the class factory's unit.
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/Server.h"
#include "platform/form/FormControl.h"
#include "tests/support/ControlFactory.h"

namespace corvinel::ui {
namespace {

// "{5A0C1E10-7B2D-4C3E-8F41-0D9E6B7A2C01}" and the two after it.
constexpr com::Guid kClsid{
    0x5A0C1E10, 0x7B2D, 0x4C3E, {0x8F, 0x41, 0x0D, 0x9E, 0x6B, 0x7A, 0x2C, 0x01}};
constexpr com::Guid kIid{
    0x5A0C1E11, 0x7B2D, 0x4C3E, {0x8F, 0x41, 0x0D, 0x9E, 0x6B, 0x7A, 0x2C, 0x01}};
constexpr com::Guid kEventsIid{
    0x5A0C1E12, 0x7B2D, 0x4C3E, {0x8F, 0x41, 0x0D, 0x9E, 0x6B, 0x7A, 0x2C, 0x01}};

// The smallest control that has a form: it follows the order the base asks for, creating the form,
// then its child, and destroying the form in its own destructor.
class TShellControl : public TFormControl {
 public:
  TShellControl() : TFormControl(kIid, kEventsIid) {
    CreateForm({"ShellForm", "Shell Caption", 320, 240, 10});
    // The form is the label's parent and deletes it.
    new QLabel("child", FormWindow());
  }
  ~TShellControl() override { DestroyForm(); }
  // Makes the protected WatchForm callable, so that a test decides whether the events are
  // forwarded.
  void Watch() { WatchForm(); }

 protected:
  const com::TDispatchTable& Table() const override {
    // No standard members are added, as these tests read the window directly and not through
    // properties.
    static const com::TDispatchTable table("IShell");
    return table;
  }
};

TEST(FormShell, TheFormTakesItsShape) {
  TShellControl control;
  QWidget* form = control.FormWindow();
  ASSERT_TRUE(form);
  EXPECT_EQ(form->objectName().toStdString(), "ShellForm");
  EXPECT_EQ(form->windowTitle().toStdString(), "Shell Caption");
  EXPECT_EQ(form->size(), QSize(320, 240));
  EXPECT_EQ(form->font().family().toStdString(), "MS Sans Serif");
  EXPECT_EQ(form->font().pixelSize(), 10);
}

// The control deletes its form after telling the host, unless the host's window took it first.
TEST(FormShell, DestroyFiresOnDestroyAndDeletesTheFormOnce) {
  // Runs both orders of deletion: the control deleting its own form, and the host deleting it
  // first.
  for (const bool hostDeletes : {false, true}) {
    SCOPED_TRACE(hostDeletes);
    auto control = std::make_unique<TShellControl>();
    control->Watch();
    std::vector<com::DispId> fired;
    std::uint32_t cookie = 0;
    auto sink = testing::AdviseSink(
        *control, kEventsIid, [&](com::DispId id, com::TArguments&) { fired.push_back(id); },
        cookie);
    QPointer<QWidget> form = control->FormWindow();
    if (hostDeletes) {
      delete form.data();
      // The QPointer in the control cleared itself when the form went.
      EXPECT_EQ(control->FormWindow(), nullptr);
    }
    // Drops whatever was fired up to here, so the check below sees only what the control's
    // destruction sends.
    fired.clear();
    control.reset();
    EXPECT_TRUE(form.isNull());
    // Exactly one event is expected in either order. With the form still alive, this also shows
    // that deleting it forwards nothing after OnDestroy.
    EXPECT_EQ(fired, (std::vector<com::DispId>{evOnDestroy}));
  }
}

TEST(FormShell, ClassNamesFollowTheControlsName) {
  const TControlClass shell{"Shell", kClsid, kIid, kEventsIid, "ShellImpl", 4};
  const com::TCoClassInfo info = CoClassOf(shell);
  EXPECT_EQ(info.name, "Shell");
  EXPECT_EQ(info.dispatchName, "IShell");
  EXPECT_EQ(info.eventsName, "IShellEvents");
  EXPECT_EQ(info.clsid, kClsid);
  EXPECT_EQ(info.dispatchIid, kIid);
  EXPECT_EQ(info.eventsIid, kEventsIid);
}

// Load: Init, then the factory; unload: the factory goes, then Fini. A second registration of
// the same class adds nothing.
TEST(FormShell, TheUnitAddsAndRemovesTheFactory) {
  const TControlClass shell{"Shell", kClsid, kIid, kEventsIid, "ShellImpl", 4};
  std::vector<std::string> steps;
  // Asks for the class object by its class id, so the steps below can record whether the factory
  // was registered at that moment.
  auto factoryThere = [] {
    std::shared_ptr<com::TClassFactory> factory;
    return com::GetClassObject(kClsid, com::IID_IClassFactory, factory) == com::S_OK;
  };
  // Removes units registered earlier, so that Initialize and Finalize run only the one under test.
  com::Units().Clear();
  // The second round must be dropped by name; otherwise Init and Fini would each be recorded
  // twice. The name stays taken for the whole process, so another test that registers a unit needs
  // a class name other than "Shell".
  for (int i = 0; i < 2; ++i) {
    AddControlUnit(
        shell, CreatorOf<TShellControl>(),
        [&] { steps.push_back(factoryThere() ? "init after" : "init"); },
        [&] { steps.push_back(factoryThere() ? "fini before" : "fini"); });
  }
  com::Units().Initialize();
  std::shared_ptr<com::TClassFactory> factory;
  ASSERT_EQ(com::GetClassObject(kClsid, com::IID_IClassFactory, factory), com::S_OK);
  EXPECT_EQ(factory->Info().className, "Shell");
  EXPECT_EQ(factory->Info().description, "Shell Control");
  EXPECT_EQ(factory->Info().toolboxBitmap, 4);
  EXPECT_EQ(factory->Info().miscStatus, 0x12000u);
  EXPECT_EQ(factory->Info().threading, com::TThreadingModel::Single);
  auto control = testing::CreateControl<TShellControl>(*factory, kIid);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->FormWindow()->objectName().toStdString(), "ShellForm");
  // The control goes while its unit is still loaded.
  control.reset();
  com::Units().Finalize();
  EXPECT_FALSE(factoryThere());
  EXPECT_EQ(steps, (std::vector<std::string>{"init", "fini"}));
  // The unit's functions refer to locals of this test, so the unit must be gone before they are.
  com::Units().Clear();
}

}  // namespace
}  // namespace corvinel::ui
