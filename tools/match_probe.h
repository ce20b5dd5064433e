// Questions put to the program's own topic matcher about one topic at a
// time, by letting it choose from a table that holds only a stand-in for
// that topic. So the tools apply the context rule and the phrase search
// exactly as a conversation does, without a second copy of either.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "conversation/state.h"
#include "knowledge/tables.h"

namespace mirdlek {

// Why the matcher passes over a topic, in the order in which it looks.
enum class PassReason { Context, NoPhrase, NoResponse };
const char* describe(PassReason reason);

class MatchProbe {
 public:
  MatchProbe();
  // Whether a topic with this context is eligible right after a reply
  // given from this template (of which the program keeps 300 characters).
  bool context_admits(const Slot& context, std::string_view template_text);
  // Whether one of the topic's phrases occurs in the upper-cased question.
  bool phrase_found(const Topic& topic, std::string_view search_text);
  // The phrase of the topic that the matcher finds first in the question:
  // the keyword, then the aliases in slot order. Null when none is found.
  const std::string* first_found_phrase(const Topic& topic, std::string_view search_text);
  // Whether the stand-in topic would be chosen: some phrase occurs in the
  // question and the context fits the template.
  bool would_choose(const Topic& topic, std::string_view template_text,
                    std::string_view search_text);
  // Why topic `index` of `kb` is not chosen after this template for this
  // question; nullopt when it would be.
  std::optional<PassReason> why_passed_over(const KnowledgeBase& kb, int index,
                                            std::string_view template_text,
                                            std::string_view search_text);

 private:
  // Lets the matcher choose from the table of the one stand-in topic.
  bool ask(std::string_view template_text, std::string_view search_text);
  std::unique_ptr<Conversation> probe_;
};

// The first kLastTemplateUsed characters: what the program keeps of a
// reply's template for the context rule.
std::string_view kept_template(std::string_view template_text);

}  // namespace mirdlek
