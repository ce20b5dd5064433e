// What the families of check findings share: making a finding, and finding
// one's way among the lines as the loader read them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/ascii.h"
#include "conversation/topic_matching.h"
#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"
#include "reply/expand.h"

namespace mirdlek {

using Findings = std::vector<Diagnostic>;

void error(Findings& out, int line, std::string message, std::string hint);
void warning(Findings& out, int line, std::string message, std::string hint);

bool has_small_letter(std::string_view text);
bool is_blank(char c);
// Without blanks and tabs at either end.
std::string_view trimmed(std::string_view text);
// Whether the count's number stands where parse_count looks for it: after
// leading white space and at most one sign.
bool begins_with_number(std::string_view text);
// A number alone on its line, the way count lines are written.
bool looks_like_count(std::string_view text);
// The file line (1-based) on which the byte at `offset` stands.
int line_of_offset(std::string_view bytes, size_t offset);

// The first line of `topic` read in `role`, or null.
const KbLine* topic_line(const LoadedKb& loaded, int topic, LineRole role);
// The line that the loader read right after `line`, or null at the end.
const KbLine* line_after(const LoadedKb& loaded, const KbLine& line);
// The line that the loader read right before `line`, or null at the start.
const KbLine* line_before(const LoadedKb& loaded, const KbLine& line);

bool is_count_role(LineRole role);
// A greeting, no-match or response line: a text that a count took in.
bool is_counted_text(LineRole role);
bool is_counted_comment(LineRole role);
// The count line of the counted block that `line` belongs to.
int count_line_above(const LoadedKb& loaded, const KbLine& line);
// What a line of a counted block is, for messages: "response 2 of topic
// "PRINTER"", "greeting 1", "no-match reply 3".
std::string counted_place(const LoadedKb& loaded, const KbLine& line);
// A response line of a topic without any response text: that topic is
// reported as such, and the empty or commented lines that make it so need
// no finding of their own.
bool in_silent_topic(const LoadedKb& loaded, const KbLine& line);

// A reply template expanded as the program would give it after this
// question, found by this phrase, at nine in the morning.
Expansion expand_for_check(std::string_view template_text, std::string question, std::string phrase,
                           std::string_view previous_reply);

// A topic for messages: topic "PRINTER" at line 8.
std::string topic_at(const LoadedKb& loaded, int topic);
// The line of the topic's keyword, or of the alias slot `phrase` names.
int phrase_line(const LoadedKb& loaded, int topic, int phrase);
// A phrase of a topic for messages: its keyword "PRINT", or its alias
// "PRINTS" (line 10).
std::string phrase_ref(const LoadedKb& loaded, int topic, int phrase);
// The text with brackets round the place where a phrase was found, quoted:
// "my [prints] are faint ".
std::string marked(std::string_view text, const PhraseFound& found);
// How the matcher took a question, for messages: topic "PRINTER" at line 8
// by its alias "PRINTS" (line 10), found in "my [prints] are faint ", the
// brackets round the place in the question where the phrase was found.
std::string taken_by(const LoadedKb& loaded, const TopicChoice& choice,
                     std::string_view question_text);

}  // namespace mirdlek
