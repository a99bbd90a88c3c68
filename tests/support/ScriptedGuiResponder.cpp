/*
 * Wraps an answer written for a Qt dialog as a form answer, which the base class queues and runs
 * when a form of that name is shown.
 */
#include "tests/support/ScriptedGuiResponder.h"

#include <utility>

#include "platform/rtl/Exception.h"
#include "platform/ui/QtUi.h"

namespace corvinel::testing {

void TScriptedGuiResponder::AnswerModal(const std::string& ObjectName, TModalAction Action) {
  AnswerForm(ObjectName, [Action = std::move(Action)](ui::IModalForm& Form) {
    auto* dialog = dynamic_cast<ui::TDialogForm*>(&Form);
    if (!dialog) throw Exception("ScriptedGuiResponder: \"" + Form.Name() + "\" is no dialog");
    return Action(dialog->Dialog());
  });
}

}  // namespace corvinel::testing
