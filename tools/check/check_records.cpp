#include "check/check_records.h"

#include <algorithm>

#include "check/check_contexts.h"
#include "check/check_support.h"
#include "check/edit_distance.h"
#include "console/ascii.h"
#include "kb/display.h"
#include "knowledge/loader.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

constexpr const char* kBlankLineHint =
    "an empty line is the context line of a new topic, not a separator; remove it";

// The empty line at `line` stands where a topic's context or keyword is
// read. When it is a stray separator, it pushes the record out of step by
// one: the phrase lands on the count line, and the real count follows it
// after the attribute lines.
void check_stray_empty_line(const LoadedKb& loaded, const KbLine& line, Findings& out) {
  const KbLine* keyword = topic_line(loaded, line.topic, LineRole::Keyword);
  const KbLine* count = topic_line(loaded, line.topic, LineRole::ResponseCount);
  if (!keyword || !count || count->text.empty() || begins_with_number(count->text)) return;
  const KbLine* after = line_after(loaded, *count);
  while (after && !after->text.empty() && (after->text[0] == '*' || after->text[0] == ';'))
    after = line_after(loaded, *after);  // the record's own attribute lines
  if (!after || !looks_like_count(after->text)) return;
  const Slot& context = loaded.kb.topics[line.topic].context;
  if (line.role == LineRole::Keyword && !begins_a_reply(context, reply_templates(loaded.kb)))
    return;  // the record was out of step before this line
  if (line.role == LineRole::Context)
    warning(out, line.line_number,
            "an empty line starts a topic whose keyword is " + quoted(keyword->text) +
                " and whose count line " + quoted(count->text) + " holds no number",
            kBlankLineHint);
  else
    warning(out, line.line_number,
            "an empty line is read as the keyword of a topic whose count line " +
                quoted(count->text) + " holds no number",
            "the keyword belongs right after the context line; remove the empty line");
}

void check_blank_line_topics(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Context) continue;
    if (looks_like_count(line.text)) {
      warning(out, line.line_number,
              "the count line " + quoted(line.text) + " is read as the context of a new topic",
              "a line above is out of step: an empty line among attribute lines is read as a "
              "response count, and one between topics as a context");
      continue;
    }
    if (!line.text.empty()) continue;
    const KbLine* keyword = topic_line(loaded, line.topic, LineRole::Keyword);
    if (!keyword) continue;
    if (keyword->text.empty())
      warning(out, line.line_number, "an empty line starts a topic whose keyword line is empty too",
              kBlankLineHint);
    else if (looks_like_count(keyword->text))
      warning(out, line.line_number,
              "an empty line starts a topic whose keyword is the count-like line " +
                  quoted(keyword->text),
              kBlankLineHint);
    else
      check_stray_empty_line(loaded, line, out);
  }
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Keyword || !line.text.empty()) continue;
    if (line.topic >= loaded.kb.topic_count || !loaded.kb.topics[line.topic].context) continue;
    check_stray_empty_line(loaded, line, out);
  }
}

void check_nomatch_headers(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Context) continue;
    if (!equal_folding_case(trimmed(line.text), "NOMATCH")) continue;
    warning(out, line.line_number,
            quoted(line.text) + " is read as the context of a topic, not as a no-match header",
            "write NOMATCH in capitals, alone on its line");
  }
}

// "*ALIAS*" in another letter case, or without its blank: an ignored line.
bool looks_like_alias(std::string_view text) {
  if (text.empty() || text[0] != '*') return false;
  std::string_view rest = trimmed(text.substr(1));
  return rest.size() >= 5 && equal_folding_case(rest.substr(0, 5), "ALIAS");
}

constexpr std::string_view kAliasName = "ALIAS";
// Slips of the keys in a word between asterisks that still make it ALIAS.
constexpr size_t kAliasSlips = 2;

// The marker of an attribute line that is ALIAS misspelt between its
// asterisks ("*ALAIS* TIMES"), or empty.
std::string_view misspelt_alias_marker(std::string_view text) {
  if (text.size() < 2 || text[0] != '*') return {};
  size_t close = text.find('*', 1);
  if (close == std::string_view::npos) return {};
  std::string_view word = text.substr(1, close - 1);
  if (word.size() + 1 < kAliasName.size() || !std::all_of(word.begin(), word.end(), [](char c) {
        return to_capital(c) >= 'A' && to_capital(c) <= 'Z';
      }))
    return {};
  size_t slips = edit_distance(in_capitals(word), kAliasName);
  return slips > 0 && slips <= kAliasSlips ? text.substr(0, close + 1) : std::string_view();
}

void check_attribute_lines(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Attribute) continue;
    if (looks_like_alias(line.text)) {
      warning(out, line.line_number,
              "attribute line " + quoted(line.text) + " is ignored, not read as an alias",
              "an alias line begins with *ALIAS* in capitals and one blank");
      continue;
    }
    std::string_view marker = misspelt_alias_marker(line.text);
    if (marker.empty()) continue;
    std::string_view alias = unquoted(trimmed(line.text.substr(marker.size())));
    warning(out, line.line_number,
            "attribute line " + quoted(line.text) + " is ignored: " + quoted(marker) +
                " is not *ALIAS*, so the alias " + quoted(alias) + " is lost",
            "did you mean *ALIAS*?");
  }
}

// A ";?" line that belongs to no topic is skipped by check as by the
// program, so the example it gives is never tried. Such lines one after
// another, with nothing but comments between them, are one finding, on the
// first of them: a file may hold millions.
void check_stray_samples(const LoadedKb& loaded, Findings& out) {
  SampleQuestionWalk walk;
  const KbLine* first = nullptr;
  int last = 0, count = 0;
  auto report = [&] {
    if (count == 0) return;
    std::string sample = "sample question " + quoted(first->text);
    if (count == 1)
      warning(out, first->line_number, sample + " stands outside a topic and is never asked",
              "put it after the topic's context line or among its attribute lines");
    else
      warning(out, first->line_number,
              sample + " and the " + std::to_string(count - 1) + " after it up to line " +
                  std::to_string(last) + " stand outside a topic and are never asked",
              "put them after the topic's context line or among its attribute lines");
    count = 0;
  };
  for (const KbLine& line : loaded.lines) {
    bool sample = walk.next(line).has_value();
    if (line.role != LineRole::Comment) {
      report();
      continue;
    }
    if (sample || !has_sample_mark(line.text)) continue;
    if (count++ == 0) first = &line;
    last = line.line_number;
  }
  report();
}

}  // namespace

std::vector<Diagnostic> record_findings(const LoadedKb& loaded) {
  Findings out;
  check_nomatch_headers(loaded, out);
  check_blank_line_topics(loaded, out);
  check_attribute_lines(loaded, out);
  check_stray_samples(loaded, out);
  return out;
}

}  // namespace mirdlek
