#include "conversation/log.h"

namespace mirdlek {
// Placeholder until the log lands.
bool ConversationLog::log_open(const std::string&, const Date&, const ClockTime&) { return false; }
void ConversationLog::log_question(std::string_view) {}
void ConversationLog::log_reply(std::string_view, std::string_view) {}
void ConversationLog::close() {}
std::string ConversationLog::header_entry(const Date&, const ClockTime&) { return {}; }
std::string ConversationLog::question_entry(std::string_view) { return {}; }
std::string ConversationLog::reply_entry(std::string_view, std::string_view) { return {}; }
void ConversationLog::write_entry(const std::string&) {}
}  // namespace mirdlek
