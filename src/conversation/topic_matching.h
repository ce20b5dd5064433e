#pragma once

#include <optional>
#include <string_view>

#include "conversation/state.h"

namespace mirdlek {

// The first topic, in file order, whose context fits last_template and one
// of whose phrases occurs in the upper-cased question, provided it has a
// response text. On success matched_keyword holds the phrase as typed.
std::optional<int> choose_topic(Conversation& state, std::string_view search_text);
// Whether the topic has a response slot holding a non-empty text (one
// already given counts); false for an index outside the table.
bool topic_has_responses(const KnowledgeBase& kb, int topic_index);

}  // namespace mirdlek
