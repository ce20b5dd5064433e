// Why the matcher passes over a topic, asked of the matcher's own rules.
#pragma once

#include <optional>
#include <string_view>

#include "knowledge/tables.h"

namespace mirdlek {

// The reasons in the order in which the matcher looks.
enum class PassReason { Context, NoPhrase, NoResponse };
const char* describe(PassReason reason);

// Why topic `index` of `kb` is not chosen after this template for this
// question in capitals, if no earlier topic takes the question first;
// nullopt when it would be chosen.
std::optional<PassReason> why_passed_over(const KnowledgeBase& kb, int index,
                                          std::string_view last_template,
                                          std::string_view search_text);

}  // namespace mirdlek
