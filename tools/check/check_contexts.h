// check findings about contexts: a context that no reply begins leaves its
// topic forever ineligible.
#pragma once

#include <string_view>
#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

// Every template that a reply can start from: the file's greetings, no-match
// replies and responses, and the program's own two texts; and the empty
// greeting that the program gives when the greeting it draws holds no text.
std::vector<std::string_view> reply_templates(const KnowledgeBase& kb);
// Whether a topic with this context becomes eligible after one of them.
bool begins_a_reply(const Slot& context, const std::vector<std::string_view>& templates);

// A one-character context, and one that fits several different replies.
std::vector<Diagnostic> context_findings(const LoadedKb& loaded);
// A context that no reply begins.
std::vector<Diagnostic> unreachable_context_findings(const LoadedKb& loaded);
// To each finding of a context that begins no reply and follows from no
// other finding, the reply it comes nearest to and how it differs: a slip
// of the keys, a mark left out or added, a token's insertion written out,
// a *LF* copied. Worked out once the causes are known, as it costs more.
void explain_unreachable_contexts(const LoadedKb& loaded, std::vector<Diagnostic>& findings);
// A context that fits a reply only at some times of the day, since a
// reply's *timeofday* is expanded for the hour the program starts at: each
// reply that holds it expanded for each part of the day. One that fits now
// is told; to one that does not, the finding that it begins no reply says
// when it does.
void check_contexts_by_time_of_day(const LoadedKb& loaded, std::vector<Diagnostic>& findings);

}  // namespace mirdlek
