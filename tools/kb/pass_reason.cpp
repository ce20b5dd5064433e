/*
 * Tries the matching rules one at a time and stops at the first that fails, so a topic failing
 * several reports just the earliest.
 */
#include "kb/pass_reason.h"

#include "conversation/topic_matching.h"

namespace mirdlek {

const char* describe(PassReason reason) {
  switch (reason) {
    case PassReason::Context:
      return "context does not fit the previous reply";
    case PassReason::NoPhrase:
      return "no phrase found in the question";
    case PassReason::NoResponse:
      return "no response text";
  }
  // Reached only by a value outside the enumerators, as each has its case.
  return "";
}

std::optional<PassReason> why_passed_over(const KnowledgeBase& kb, int index,
                                          std::string_view last_template,
                                          std::string_view search_text) {
  // The index is not checked here; callers must pass one within the table.
  const Topic& topic = kb.topics[index];
  if (!context_fits(topic.context, last_template)) return PassReason::Context;
  if (!find_topic_phrase(topic, search_text)) return PassReason::NoPhrase;
  if (!topic_has_responses(topic)) return PassReason::NoResponse;
  return std::nullopt;
}

}  // namespace mirdlek
