#pragma once
// The scripted responder with the answering of dialogs: an answer may fill the fields of the
// QDialog that GUI code shows through ui::ShowModal and give its modal result.
#include <QDialog>
#include <functional>
#include <string>

#include "tests/support/ScriptedResponder.h"

namespace corvinel::testing {

class TScriptedGuiResponder : public TScriptedResponder {
 public:
  using TModalAction = std::function<int(QDialog&)>;

  // Scripts one answer for the dialog of that objectName (a form that is no dialog throws).
  void AnswerModal(const std::string& ObjectName, TModalAction Action);
};

}  // namespace corvinel::testing
