#include "conversation/topic_matching.h"

namespace mirdlek {
std::optional<int> choose_topic(Conversation&, std::string_view) { return std::nullopt; }  // placeholder
bool topic_has_responses(const KnowledgeBase&, int) { return false; }
}  // namespace mirdlek
