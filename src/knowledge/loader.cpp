#include "knowledge/loader.h"

namespace mirdlek {
// Placeholder until the loader lands.
bool KbReader::read_kb_line(std::string&) { return false; }
int KbReader::fill() { return 0; }
int16_t parse_count(std::string_view) { return 0; }
void unquote(std::string&) {}
void load_greetings(KbReader&, KnowledgeBase&, int, const LoadObserver&) {}
void load_topics(KbReader&, KnowledgeBase&, int, const LoadObserver&) {}
}  // namespace mirdlek
