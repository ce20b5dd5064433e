/*
 * Builds diagnostics, classifies text and line roles, and turns positions in a loaded knowledge
 * base into wording for messages. The navigation helpers work on loaded.lines in its stored order,
 * and they return pointers into that vector or line numbers taken from it. The message helpers
 * build on one another: taken_by joins topic_at, phrase_ref and marked, and phrase_ref asks
 * phrase_line where an alias stands. Nothing here changes the knowledge base; findings go only
 * into the list that the caller passes.
 */
#include "check/check_support.h"

#include <algorithm>

#include "console/ascii.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/numbering.h"

namespace mirdlek {

void error(Findings& out, int line, std::string message, std::string hint) {
  out.push_back(Diagnostic{line, Severity::Error, std::move(message), std::move(hint)});
}

void warning(Findings& out, int line, std::string message, std::string hint) {
  out.push_back(Diagnostic{line, Severity::Warning, std::move(message), std::move(hint)});
}

bool has_small_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), is_small_letter);
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The result is a view into the caller's text, so it must not outlive that text. Line breaks are
// not blanks here and stay; a text of blanks alone comes out empty.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool begins_with_number(std::string_view text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at != std::string_view::npos && (text[at] == '+' || text[at] == '-')) ++at;
  // The size test also covers a text of white space alone, where `at` is npos, and a sign that
  // ends the text. "+5" passes, while "+-5" fails because only one sign is skipped.
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

bool looks_like_count(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  // A lone "+" is empty by now, and all_of would accept an empty text, hence the first test. " +12
  // " passes and "12a" does not.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int line_of_offset(std::string_view bytes, size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

const KbLine* topic_line(const LoadedKb& loaded, int topic, LineRole role) {
  for (const KbLine& line : loaded.lines)
    if (line.role == role && line.topic == topic) return &line;
  return nullptr;
}

const KbLine* line_after(const LoadedKb& loaded, const KbLine& line) {
  // The index comes from the line's address, so `line` must be an element of loaded.lines itself,
  // not a copy.
  auto at = loaded.lines.begin() + (&line - loaded.lines.data()) + 1;
  return at == loaded.lines.end() ? nullptr : &*at;
}

const KbLine* line_before(const LoadedKb& loaded, const KbLine& line) {
  return &line == loaded.lines.data() ? nullptr : &line - 1;
}

bool is_count_role(LineRole role) {
  return role == LineRole::GreetingCount || role == LineRole::NoMatchCount ||
         role == LineRole::ResponseCount;
}

bool is_counted_text(LineRole role) {
  return role == LineRole::Greeting || role == LineRole::NoMatch || role == LineRole::Response;
}

bool is_counted_comment(LineRole role) {
  return role == LineRole::GreetingComment || role == LineRole::NoMatchComment ||
         role == LineRole::ResponseComment;
}

// The search starts at `line` itself, so a count line gives its own number; 0 means that no count
// line was found.
int count_line_above(const LoadedKb& loaded, const KbLine& line) {
  for (const KbLine* at = &line; at; at = line_before(loaded, *at))
    if (is_count_role(at->role)) return at->line_number;
  return 0;
}

std::string counted_place(const LoadedKb& loaded, const KbLine& line) {
  switch (line.role) {
    case LineRole::Greeting:
    case LineRole::GreetingComment:
      return greeting_name(line.slot);
    case LineRole::NoMatch:
    case LineRole::NoMatchComment:
      return nomatch_name(line.slot);
    // Every role not named above is worded as a response, so only lines of counted blocks belong
    // here.
    default:
      return response_name(line.slot) + " of topic " + topic_name(loaded, line.topic);
  }
}

bool in_silent_topic(const LoadedKb& loaded, const KbLine& line) {
  // The bound is tested before the topic is looked up; a line whose topic is not below topic_count
  // counts as not silent.
  return (line.role == LineRole::Response || line.role == LineRole::ResponseComment) &&
         line.topic < loaded.kb.topic_count && !topic_has_responses(loaded.kb, line.topic);
}

namespace {

// A fixed hour keeps expansions from depending on when the check runs.
LocalTime nine_o_clock() {
  LocalTime now;
  now.time.hour = 9;
  return now;
}

}  // namespace

Expansion expand_for_check(std::string_view template_text, std::string question, std::string phrase,
                           std::string_view previous_reply) {
  TemplateTexts texts{std::move(question), std::move(phrase), nine_o_clock().time};
  return expand_template(template_text, texts, previous_reply, nine_o_clock);
}

std::string topic_at(const LoadedKb& loaded, int topic) {
  return "topic " + topic_name(loaded, topic) + " at line " +
         std::to_string(loaded.topics[topic].keyword_line);
}

int phrase_line(const LoadedKb& loaded, int topic, int phrase) {
  if (phrase == kKeywordPhrase) return loaded.topics[topic].keyword_line;
  // An alias slot that no line was read for falls back to the keyword's line.
  for (const KbLine& line : loaded.lines)
    if (line.role == LineRole::Alias && line.topic == topic && line.slot == phrase)
      return line.line_number;
  return loaded.topics[topic].keyword_line;
}

std::string phrase_ref(const LoadedKb& loaded, int topic, int phrase) {
  const Slot& text = phrase_slot(loaded.kb.topics[topic], phrase);
  if (phrase == kKeywordPhrase) return "its keyword " + quoted(text.value_or(""));
  return "its alias " + quoted(text.value_or("")) + " (line " +
         std::to_string(phrase_line(loaded, topic, phrase)) + ")";
}

std::string marked(std::string_view text, const PhraseFound& found) {
  // Clamping keeps substr within the text: in "abcde", position 3 with length 4 becomes length 2
  // and gives "abc[de]".
  size_t at = std::min(found.position, text.size());
  size_t length = std::min(found.length, text.size() - at);
  return quoted(std::string(text.substr(0, at)) + "[" + std::string(text.substr(at, length)) + "]" +
                std::string(text.substr(at + length)));
}

// `question_text` must be the text in which choice.found was measured, or the brackets land in the
// wrong place.
std::string taken_by(const LoadedKb& loaded, const TopicChoice& choice,
                     std::string_view question_text) {
  return topic_at(loaded, choice.topic) + " by " +
         phrase_ref(loaded, choice.topic, choice.found.phrase) + ", found in " +
         marked(question_text, choice.found);
}

}  // namespace mirdlek
