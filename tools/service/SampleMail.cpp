/*
 * Turns a posted mail record into a usage event instead of sending it. The body is parsed, the
 * address checked and the documents counted, and a copy of the record goes back with its search
 * set reduced to one event.
 */
#include "tools/service/SampleMail.h"

#include "core/Conversions.h"
#include "core/Criteria.h"
#include "platform/rtl/Exception.h"
#include "platform/text/Text.h"

namespace corvinel::tools {

TServiceAnswer MailAnswer(const TServiceRequest& Request) {
  TMailResults mail;
  try {
    mail.FromXMLString(Request.Body);
  } catch (const Exception& e) {
    return {400, std::string("The mail cannot be read: ") + e.what(), ""};
  }
  const std::string to = text::Trim(mail.MailTo());
  if (to.empty()) return {400, "The mail names no address.", ""};

  const bool selectedOnly = TextToBool(mail.SelectedOnly());
  const TIndexes& records = mail.SearchSet().Indexes();
  int count = 0;
  for (int i = 0; i < records.Count(); ++i)
    if (!selectedOnly || records.Items(i)->Selected) ++count;

  TMailResults answer;
  answer.Assign(mail);
  // The copy is emptied, not the mail itself: records still refers to the mail's own list.
  // Documents and earlier events stay out of the answer.
  answer.SearchSet().Indexes().Clear();
  answer.SearchSet().Events().Clear();
  TEvent& event = *answer.SearchSet().Events().NewItem();
  event.Action() = "EMAIL";
  event.County() = Request.Param("County");
  event.Description() = std::to_string(count) + (count == 1 ? " document" : " documents") +
                        " mailed to " + to +
                        (TextToBool(mail.IncludeImages()) ? " with images" : "");
  return {200, "", answer.ToXMLString()};
}

}  // namespace corvinel::tools
