#include "check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/ascii.h"
#include "console/random15.h"
#include "conversation/state.h"
#include "conversation/topic_matching.h"
#include "display.h"
#include "pass_reason.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

using Findings = std::vector<Diagnostic>;

void error(Findings& out, int line, std::string message, std::string hint) {
  out.push_back(Diagnostic{line, Severity::Error, std::move(message), std::move(hint)});
}

void warning(Findings& out, int line, std::string message, std::string hint) {
  out.push_back(Diagnostic{line, Severity::Warning, std::move(message), std::move(hint)});
}

bool has_small_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether the count's number stands where parse_count looks for it: after
// leading white space and at most one sign.
bool begins_with_number(std::string_view text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at != std::string_view::npos && (text[at] == '+' || text[at] == '-')) ++at;
  return at < text.size() && text[at] >= '0' && text[at] <= '9';
}

// A number alone on its line, the way count lines are written.
bool looks_like_count(std::string_view text) {
  text = trimmed(text);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return in_capitals(a) == in_capitals(b);
}

int line_of_offset(std::string_view bytes, size_t offset) {
  return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

const KbLine* topic_line(const LoadedKb& loaded, int topic, LineRole role) {
  for (const KbLine& line : loaded.lines)
    if (line.role == role && line.topic == topic) return &line;
  return nullptr;
}

// The line that the loader read right after `line`, or null at the end.
const KbLine* line_after(const LoadedKb& loaded, const KbLine& line) {
  auto at = loaded.lines.begin() + (&line - loaded.lines.data()) + 1;
  return at == loaded.lines.end() ? nullptr : &*at;
}

// The line that the loader read right before `line`, or null at the start.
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

// The count line of the counted block that `line` belongs to.
int count_line_above(const LoadedKb& loaded, const KbLine& line) {
  for (const KbLine* at = &line; at; at = line_before(loaded, *at))
    if (is_count_role(at->role)) return at->line_number;
  return 0;
}

// --- phrases ---------------------------------------------------------------

struct Unfindable {
  std::string message;  // completes "keyword X ..."
  std::string hint;
};

// A character that a normalised, upper-cased question can hold.
bool can_stand_in_question(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' || c == '\\' ||
         c == '/' || c == '-';
}

// Why a phrase can never occur in a question as matching sees it: upper
// case, normalised to words and single blanks, at most 71 characters.
std::optional<Unfindable> never_found(std::string_view phrase) {
  if (has_small_letter(phrase))
    return Unfindable{"holds small letters and is never found",
                      "questions are matched in capitals; write " + quoted(in_capitals(phrase))};
  if (phrase.size() > static_cast<size_t>(kQuestionLimit) + 1)
    return Unfindable{"is " + std::to_string(phrase.size()) + " characters long and is never found",
                      "a question holds at most " + std::to_string(kQuestionLimit + 1)};
  auto odd = std::find_if_not(phrase.begin(), phrase.end(), can_stand_in_question);
  if (odd != phrase.end())
    return Unfindable{"holds " + quoted(std::string_view(&*odd, 1)) +
                          ", which no question holds once normalised, and is never found",
                      "keep to capitals, digits, blanks and the marks ' \\ / -"};
  if (phrase.find("  ") != std::string_view::npos)
    return Unfindable{"holds two blanks in a row and is never found",
                      "normalisation leaves one blank between words"};
  return std::nullopt;
}

void check_phrases(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.topic < 0 || line.topic >= loaded.kb.topic_count) continue;
    const Topic& topic = loaded.kb.topics[line.topic];
    const Slot* phrase = nullptr;
    std::string what;
    if (line.role == LineRole::Keyword) {
      phrase = &topic.keyword;
      what = "keyword";
    } else if (line.role == LineRole::Alias && line.slot >= 0 && line.slot < kAliasCapacity) {
      phrase = &topic.aliases[line.slot];
      what = "alias";
    }
    if (!phrase || !*phrase) continue;
    if (auto reason = never_found(**phrase))
      error(out, line.line_number, what + " " + quoted(**phrase) + " " + reason->message,
            reason->hint);
  }
}

// The raw phrase of a keyword or alias line, before the quote rule.
std::string_view written_phrase(const KbLine& line) {
  std::string_view text = line.text;
  if (line.role == LineRole::Alias) text.remove_prefix(std::min<size_t>(text.size(), 8));
  return text;
}

// The quote rule keeps leading quotes out and ends the phrase at the next
// quote; whatever stands after that quote is silently dropped.
void check_dropped_after_quote(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Keyword && line.role != LineRole::Alias) continue;
    std::string_view written = written_phrase(line);
    size_t start = written.find_first_not_of('"');
    size_t close = start == std::string_view::npos ? start : written.find('"', start);
    if (close == std::string_view::npos) continue;
    std::string_view dropped = written.substr(close + 1);
    if (dropped.find_first_not_of("\" \t") == std::string_view::npos) continue;
    std::string kept(written.substr(start, close - start));
    warning(out, line.line_number,
            std::string(line.role == LineRole::Keyword ? "keyword" : "alias") + " line " +
                quoted(line.text) + " keeps only " + quoted(kept) + "; " + quoted(dropped) +
                " after the quote is dropped",
            "a phrase ends at its first quote after the leading ones; put the whole phrase "
            "between one pair of quotes");
  }
}

// The phrases of a topic that can occur in an upper-cased question.
std::vector<std::string_view> findable_phrases(const Topic& topic) {
  std::vector<std::string_view> phrases;
  auto take = [&phrases](const Slot& phrase) {
    if (phrase && !never_found(*phrase)) phrases.push_back(*phrase);
  };
  take(topic.keyword);
  for (const Slot& alias : topic.aliases) take(alias);
  return phrases;
}

// A phrase of `earlier` that occurs inside every phrase of `later`, so that
// wherever `later` is found `earlier` is found too; nullopt when none does.
std::optional<std::string_view> covering_phrase(const std::vector<std::string_view>& earlier,
                                                const std::vector<std::string_view>& later) {
  for (std::string_view candidate : earlier) {
    bool inside_all = std::all_of(later.begin(), later.end(), [candidate](std::string_view p) {
      return p.find(candidate) != std::string_view::npos;
    });
    if (inside_all) return candidate;
  }
  return std::nullopt;
}

// Eligible wherever the later topic is: no context at all, or the same one
// (contexts are compared without regard to the case of a to z).
bool eligible_wherever(const Topic& earlier, const Topic& later) {
  if (!earlier.context) return true;
  return later.context && equal_ignoring_case(*earlier.context, *later.context);
}

// The line that holds `phrase`, a view into one of the topic's slots.
int phrase_line(const LoadedKb& loaded, int topic, std::string_view phrase) {
  const Topic& record = loaded.kb.topics[topic];
  for (int slot = 0; slot < kAliasCapacity; ++slot) {
    const Slot& alias = record.aliases[slot];
    if (!alias || alias->data() != phrase.data()) continue;
    for (const KbLine& line : loaded.lines)
      if (line.role == LineRole::Alias && line.topic == topic && line.slot == slot)
        return line.line_number;
  }
  return loaded.topics[topic].keyword_line;
}

// The empty phrase is found in every question: a topic without context that
// has it takes every question that reaches it, so the no-match replies are
// never given.
void check_catch_all(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  if (kb.nomatch_count <= 0) return;
  for (int i = 0; i < kb.topic_count; ++i) {
    const Topic& topic = kb.topics[i];
    if (topic.context || !topic_has_responses(kb, i)) continue;
    std::vector<std::string_view> phrases = findable_phrases(topic);
    auto empty = std::find(phrases.begin(), phrases.end(), std::string_view());
    if (empty == phrases.end()) continue;
    warning(out, phrase_line(loaded, i, *empty),
            "topic " + topic_name(loaded, i) +
                " has the empty phrase, found in every question: it takes every question that "
                "reaches it, and no no-match reply is ever given",
            "give the phrase some text, or remove the line if it was not meant as a catch-all");
    return;  // the topics after it are reported as never chosen
  }
}

bool has_catch_all(const KnowledgeBase& kb) {
  for (int i = 0; i < kb.topic_count; ++i) {
    const Topic& topic = kb.topics[i];
    if (topic.context || !topic_has_responses(kb, i)) continue;
    std::vector<std::string_view> phrases = findable_phrases(topic);
    if (std::find(phrases.begin(), phrases.end(), std::string_view()) != phrases.end()) return true;
  }
  return false;
}

// Without a no-match reply, the first question that no topic takes ends
// the conversation at once.
void check_nomatch_replies(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    if (kb.nomatches[i]) return;
  if (has_catch_all(kb)) return;
  int line = 1;
  for (const KbLine& read : loaded.lines)
    if (read.role == LineRole::NoMatchCount || (line == 1 && read.role == LineRole::GreetingCount))
      line = read.line_number;
  warning(out, line,
          "there is no no-match reply: the first question that no topic takes ends the "
          "conversation",
          "add a NOMATCH line, a count and that many replies");
}

void check_shadowing(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  std::vector<std::vector<std::string_view>> phrases(kb.topic_count);
  for (int i = 0; i < kb.topic_count; ++i) phrases[i] = findable_phrases(kb.topics[i]);
  for (int later = 0; later < kb.topic_count; ++later) {
    if (phrases[later].empty() || !topic_has_responses(kb, later)) continue;
    for (int earlier = 0; earlier < later; ++earlier) {
      if (!topic_has_responses(kb, earlier)) continue;
      if (!eligible_wherever(kb.topics[earlier], kb.topics[later])) continue;
      auto phrase = covering_phrase(phrases[earlier], phrases[later]);
      if (!phrase) continue;
      int earlier_line = loaded.topics[earlier].keyword_line;
      int phrase_at = phrase_line(loaded, earlier, *phrase);
      std::string where =
          phrase_at == earlier_line ? "" : " (line " + std::to_string(phrase_at) + ")";
      error(out, loaded.topics[later].keyword_line,
            "topic " + topic_name(loaded, later) + " is never chosen: topic " +
                topic_name(loaded, earlier) + " at line " + std::to_string(earlier_line) +
                " comes first, is eligible wherever this one is, and its phrase " +
                quoted(*phrase) + where + " occurs in every phrase of this one",
            "move this topic above line " + std::to_string(earlier_line) +
                ", or give it a phrase that the earlier one's do not cover");
      break;
    }
  }
}

// --- responses and contexts -------------------------------------------------

void check_unanswering_topics(const LoadedKb& loaded, Findings& out) {
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    if (topic_has_responses(loaded.kb, i)) continue;
    error(out, loaded.topics[i].keyword_line,
          "topic " + topic_name(loaded, i) + " has no response text and is never chosen",
          "after its count line it needs a response line that is neither empty nor a comment");
  }
}

// Every template that a reply can start from: the file's greetings, no-match
// replies and responses, and the program's own two texts; and the empty
// greeting that the program gives when the greeting it draws holds no text.
std::vector<std::string_view> reply_templates(const KnowledgeBase& kb) {
  std::vector<std::string_view> templates{kExhaustedReply, kFarewellReply};
  int greeting = scale_draw(kb.greeting_count, Random15().next());
  if (greeting < 0 || greeting >= kGreetingCapacity || !kb.greetings[greeting])
    templates.push_back("");
  auto take = [&templates](const Slot& text) {
    if (text) templates.push_back(*text);
  };
  for (int i = 0; i < std::min<int>(kb.greeting_count, kGreetingCapacity); ++i)
    take(kb.greetings[i]);
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i) take(kb.nomatches[i]);
  for (int t = 0; t < kb.topic_count; ++t)
    for (const Slot& response : kb.topics[t].responses) take(response);
  return templates;
}

bool begins_a_reply(const Slot& context, const std::vector<std::string_view>& templates) {
  return std::any_of(templates.begin(), templates.end(),
                     [&](std::string_view t) { return context_fits(context, t); });
}

// A context line right after the last line of a counted block is most often
// that block's last line, left out by a count one too few.
std::string unreachable_context_hint(const LoadedKb& loaded, int topic) {
  std::string hint =
      "a context must begin the text of a greeting, no-match or response line as loaded";
  const KbLine* context = topic_line(loaded, topic, LineRole::Context);
  const KbLine* before = context ? line_before(loaded, *context) : nullptr;
  if (!before || !is_counted_text(before->role) || before->text.empty()) return hint;
  // Replies are written in sentences; a header or a phrase in capitals that
  // lands here has another cause.
  if (!has_small_letter(context->text) || equal_ignoring_case(trimmed(context->text), "NOMATCH"))
    return hint;
  return hint + "; if this line belongs to the block above, the count at line " +
         std::to_string(count_line_above(loaded, *before)) + " is one too few";
}

void check_unreachable_contexts(const LoadedKb& loaded, Findings& out) {
  std::vector<std::string_view> templates = reply_templates(loaded.kb);
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (!context || begins_a_reply(context, templates)) continue;
    error(out, loaded.topics[i].context_line,
          "context " + quoted(*context) + " of topic " + topic_name(loaded, i) +
              " begins no reply, so the topic never becomes eligible",
          unreachable_context_hint(loaded, i));
  }
}

// --- the shape of the file --------------------------------------------------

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

void check_count_lines(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (!is_count_role(line.role)) continue;
    if (!begins_with_number(line.text)) {
      std::string hint = "write the number of lines that follow";
      if (line.role == LineRole::NoMatchCount && !line.text.empty() && line.text[0] == ';')
        hint = "the line right after NOMATCH is always its count, even a comment";
      warning(out, line.line_number,
              "count line " + quoted(line.text) +
                  " does not begin with a number and announces no lines",
              hint);
      continue;
    }
    int count = parse_count(line.text);
    int room = line.role == LineRole::GreetingCount  ? kGreetingCapacity
               : line.role == LineRole::NoMatchCount ? kNoMatchCapacity
                                                     : kResponseCapacity;
    const char* what = line.role == LineRole::GreetingCount  ? "greeting"
                       : line.role == LineRole::NoMatchCount ? "no-match"
                                                             : "response";
    if (count <= room) continue;
    error(out, line.line_number,
          std::string(what) + " count " + std::to_string(count) + " is more than the " +
              std::to_string(room) + " " + what +
              " slots; the lines past them are read and dropped",
          "keep to " + std::to_string(room) + " lines");
  }
}

void check_alias_room(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Alias || line.slot != kAliasCapacity) continue;
    error(out, line.line_number,
          "alias line " + std::to_string(kAliasCapacity + 1) + " of topic " +
              topic_name(loaded, line.topic) + " has no slot and is dropped",
          "a topic keeps at most " + std::to_string(kAliasCapacity) + " aliases");
  }
}

// --- the lines a count takes in --------------------------------------------

// What a line of a counted block is, for messages: "response 2 of topic
// "PRINTER"", "greeting 1", "no-match reply 3".
std::string counted_place(const LoadedKb& loaded, const KbLine& line) {
  std::string place = std::to_string(line.slot + 1);
  switch (line.role) {
    case LineRole::Greeting:
    case LineRole::GreetingComment:
      return "greeting " + place;
    case LineRole::NoMatch:
    case LineRole::NoMatchComment:
      return "no-match reply " + place;
    default:
      return "response " + place + " of topic " + topic_name(loaded, line.topic);
  }
}

bool is_counted_comment(LineRole role) {
  return role == LineRole::GreetingComment || role == LineRole::NoMatchComment ||
         role == LineRole::ResponseComment;
}

// A topic without any response text is reported as such; the empty or
// commented lines that make it so need no finding of their own.
bool in_silent_topic(const LoadedKb& loaded, const KbLine& line) {
  return (line.role == LineRole::Response || line.role == LineRole::ResponseComment) &&
         line.topic < loaded.kb.topic_count && !topic_has_responses(loaded.kb, line.topic);
}

// A comment among counted lines is one of them: it leaves its place without
// text, and when the author did not count it, the block's last line spills
// over into the next record.
void check_counted_comments(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (!is_counted_comment(line.role) || in_silent_topic(loaded, line)) continue;
    warning(out, line.line_number,
            "comment line is counted as " + counted_place(loaded, line) + ", which gets no text",
            "a comment among counted lines is one of them; move it above the count line");
  }
}

// An empty line or a NOMATCH header that a count took in as a text: the
// count above announces one line too many, and the next record is read one
// line late.
void check_swallowed_separators(const LoadedKb& loaded, Findings& out) {
  int count_line = 0;
  for (const KbLine& line : loaded.lines) {
    if (is_count_role(line.role)) count_line = line.line_number;
    if (!is_counted_text(line.role) || in_silent_topic(loaded, line)) continue;
    if (!line.text.empty() && line.text != "NOMATCH") continue;
    std::string what = line.text.empty() ? "an empty line" : "NOMATCH";
    std::string gives = line.text.empty() ? ", an empty reply" : ", not as a no-match header";
    warning(out, line.line_number, what + " is read as " + counted_place(loaded, line) + gives,
            "if it is meant to start the next record, the count at line " +
                std::to_string(count_line) + " is one too many");
  }
}

// A ";?" line that belongs to no topic is skipped by check as by the
// program, so the example it gives is never tried.
void check_stray_samples(const LoadedKb& loaded, Findings& out) {
  // The samples come in file order, so each lookup is a binary search.
  std::vector<int> asked;
  for (const SampleQuestion& sample : find_sample_questions(loaded)) asked.push_back(sample.line);
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Comment || !std::string_view(line.text).starts_with(";?")) continue;
    if (std::binary_search(asked.begin(), asked.end(), line.line_number)) continue;
    warning(out, line.line_number,
            "sample question " + quoted(line.text) + " stands outside a topic and is never asked",
            "put it after the topic's context line or among its attribute lines");
  }
}

// A count one too many that takes in the context line of a follow-up topic
// leaves the record after it one line late: its phrase is read as the
// context and its count as the keyword.
void check_swallowed_context(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Keyword || !looks_like_count(line.text)) continue;
    const KbLine* context = line_before(loaded, line);
    const KbLine* before = context ? line_before(loaded, *context) : nullptr;
    if (!before || context->role != LineRole::Context || !is_counted_text(before->role)) continue;
    if (context->text.empty() || has_small_letter(context->text) || before->text.empty()) continue;
    warning(out, before->line_number,
            "the line read as " + counted_place(loaded, *before) +
                " looks like the context of the next topic, which is read one line late",
            "if it is meant as a context, the count at line " +
                std::to_string(count_line_above(loaded, *before)) + " is one too many");
  }
}

// "*ALIAS*" in another letter case, or without its blank: an ignored line.
bool looks_like_alias(std::string_view text) {
  if (text.empty() || text[0] != '*') return false;
  std::string_view rest = trimmed(text.substr(1));
  return rest.size() >= 5 && equal_ignoring_case(rest.substr(0, 5), "ALIAS");
}

void check_attribute_lines(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Attribute || !looks_like_alias(line.text)) continue;
    warning(out, line.line_number,
            "attribute line " + quoted(line.text) + " is ignored, not read as an alias",
            "an alias line begins with *ALIAS* in capitals and one blank");
  }
}

void check_nomatch_headers(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Context) continue;
    if (!equal_ignoring_case(trimmed(line.text), "NOMATCH")) continue;
    warning(out, line.line_number,
            quoted(line.text) + " is read as the context of a topic, not as a no-match header",
            "write NOMATCH in capitals, alone on its line");
  }
}

// --- tokens -----------------------------------------------------------------

struct TokenSpelling {
  const char* word;       // in capitals, for the comparison
  const char* spellings;  // the forms that are tokens
};

// Words that are tokens only in some letter cases. *LF*, *BYE* and *DELAY*
// act in any case and so are missing here.
constexpr TokenSpelling kTokenSpellings[] = {
    {"KEYWORD", "*keyword*, *KEYWORD* or *Keyword*"},
    {"ROS", "*ROS* or *ros*"},
    {"REST", "*rest* or *REST*"},
    {"TIME", "*TIME*"},
    {"NEXT", "*next*"},
    {"USER", "*USER* or *user*"},
    {"LAST", "*LAST*"},
    {"TIMEOFDAY", "*TIMEOFDAY* or *timeofday*"},
};

constexpr const char* kTokens[] = {"*keyword*", "*KEYWORD*", "*Keyword*",   "*ROS*",      "*ros*",
                                   "*rest*",    "*REST*",    "*TIME*",      "*next*",     "*USER*",
                                   "*user*",    "*LAST*",    "*TIMEOFDAY*", "*timeofday*"};

const TokenSpelling* miscased_token(std::string_view candidate) {
  if (std::find(std::begin(kTokens), std::end(kTokens), candidate) != std::end(kTokens))
    return nullptr;
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  for (const TokenSpelling& token : kTokenSpellings)
    if (word == token.word) return &token;
  return nullptr;
}

// The number of single-letter edits (insert, delete, replace, or swap of
// neighbours) that turn `a` into `b`.
size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min(
          {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The token that a word between asterisks is a slip of the keys away from,
// or null. A long token may be two edits away; a short one only by two
// letters swapped, since *TEXT* or *ROSE* are as likely meant as written.
const char* misspelt_token(std::string_view candidate) {
  static constexpr const char* kAnyCase[] = {"*LF*", "*BYE*", "*DELAY*"};
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  auto near = [&word](const char* token) {
    std::string name = in_capitals(std::string_view(token).substr(1, std::strlen(token) - 2));
    size_t distance = edit_distance(word, name);
    if (distance == 0) return false;
    if (name.size() >= 5) return distance <= 2;
    std::string sorted_word = word, sorted_name = name;
    std::sort(sorted_word.begin(), sorted_word.end());
    std::sort(sorted_name.begin(), sorted_name.end());
    return distance == 1 && sorted_word == sorted_name;
  };
  // Of the near tokens, the one closest in letter case too.
  const char* best = nullptr;
  size_t best_distance = 0;
  auto consider = [&](const char* token) {
    if (!near(token)) return;
    size_t distance = edit_distance(candidate, token);
    if (!best || distance < best_distance) best = token, best_distance = distance;
  };
  for (const char* token : kTokens) consider(token);
  for (const char* token : kAnyCase) consider(token);
  return best;
}

bool is_template_role(LineRole role) {
  return role == LineRole::Greeting || role == LineRole::NoMatch || role == LineRole::Response;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void check_token_case(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (!is_template_role(line.role)) continue;
    std::string_view text = line.text;
    for (size_t open = text.find('*'); open != std::string_view::npos;
         open = text.find('*', open + 1)) {
      size_t close = open + 1;
      while (close < text.size() && is_letter(text[close])) ++close;
      if (close == open + 1 || close >= text.size() || text[close] != '*') continue;
      std::string_view candidate = text.substr(open, close - open + 1);
      if (const TokenSpelling* token = miscased_token(candidate))
        warning(out, line.line_number,
                quoted(candidate) + " is not a token in this letter case and is shown as typed",
                std::string("the token is written ") + token->spellings);
      else if (const char* meant = misspelt_token(candidate))
        warning(out, line.line_number, quoted(candidate) + " is not a token and is shown as typed",
                std::string("did you mean ") + meant + "?");
      open = close - 1;  // the closing asterisk may open the next token
    }
  }
}

// --- the bytes of the file --------------------------------------------------

void check_split_lines(const LoadedKb& loaded, Findings& out) {
  int reported = 0;
  const KbLine* previous = nullptr;
  auto visit = [&](const KbLine& line) {
    if (previous && previous->line_number == line.line_number && line.line_number != reported) {
      error(out, line.line_number,
            "line is " + std::to_string(kKbLineLimit) +
                " characters or longer and is read as more than one line",
            "split it: a line holds at most " + std::to_string(kKbLineLimit - 1) + " characters");
      reported = line.line_number;
    }
    previous = &line;
  };
  for (const KbLine& line : loaded.lines) visit(line);
  for (const KbLine& line : loaded.unread) visit(line);
}

bool is_line_space(char c) {
  return c == '\r' || c == '\n' || c == '\x1a' || is_blank(c);
}

void check_ctrl_z(const LoadedKb& loaded, Findings& out) {
  std::string_view bytes = loaded.bytes;
  size_t at = bytes.find('\x1a');
  if (at == std::string_view::npos) return;
  std::string_view after = bytes.substr(at + 1);
  if (std::all_of(after.begin(), after.end(), is_line_space)) return;
  error(out, line_of_offset(bytes, at),
        "a Ctrl-Z byte ends the file here; nothing after it is read", "remove the Ctrl-Z");
}

void check_past_capacity(const LoadedKb& loaded, Findings& out) {
  if (loaded.unread.empty()) return;
  error(out, loaded.unread.front().line_number,
        "the topic table is full after " + std::to_string(kTopicCapacity) +
            " topics; this line and all after it are never read",
        "the program holds at most " + std::to_string(kTopicCapacity) + " topics");
}

// The length of the UTF-8 sequence that starts at `at`, or 0 if none does.
size_t utf8_sequence_length(std::string_view bytes, size_t at) {
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  return length;
}

void check_utf8(const LoadedKb& loaded, Findings& out) {
  std::string_view bytes = loaded.bytes;
  size_t first = std::string_view::npos;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = utf8_sequence_length(bytes, i);
    if (length == 0) return;  // not UTF-8: an 8-bit code page, as intended
    if (first == std::string_view::npos) first = i;
    i += length;
  }
  if (first == std::string_view::npos) return;
  std::string message =
      first == 0 && bytes.substr(0, 3) == "\xef\xbb\xbf"
          ? "the file begins with a UTF-8 byte order mark, read as part of its first line"
          : "the file looks like UTF-8; the console shows code page 437, one character a byte";
  warning(out, line_of_offset(bytes, first), message,
          "save the file in code page 437, or keep to ASCII");
}

void check_cut_short_topic(const LoadedKb& loaded, Findings& out) {
  int cut = loaded.kb.topic_count;
  if (cut >= kTopicCapacity || static_cast<int>(loaded.topics.size()) <= cut) return;
  const TopicLines& lines = loaded.topics[cut];
  std::string what = lines.keyword_line ? "topic " + topic_name(loaded, cut) : "a topic";
  error(out, lines.keyword_line ? lines.keyword_line : lines.context_line,
        "the file ends inside " + what + ", which is therefore not loaded",
        lines.count_line ? "its response count announces more lines than follow"
                         : "the file ends before the topic's response count line");
}

}  // namespace

std::vector<Diagnostic> check_kb(const LoadedKb& loaded) {
  Findings out;
  check_utf8(loaded, out);
  check_ctrl_z(loaded, out);
  check_split_lines(loaded, out);
  check_count_lines(loaded, out);
  check_nomatch_headers(loaded, out);
  check_blank_line_topics(loaded, out);
  check_phrases(loaded, out);
  check_dropped_after_quote(loaded, out);
  check_alias_room(loaded, out);
  check_attribute_lines(loaded, out);
  check_counted_comments(loaded, out);
  check_stray_samples(loaded, out);
  check_swallowed_separators(loaded, out);
  check_swallowed_context(loaded, out);
  check_token_case(loaded, out);
  check_unanswering_topics(loaded, out);
  check_shadowing(loaded, out);
  check_catch_all(loaded, out);
  check_nomatch_replies(loaded, out);
  check_unreachable_contexts(loaded, out);
  check_cut_short_topic(loaded, out);
  check_past_capacity(loaded, out);
  for (Diagnostic& finding : check_sample_questions(loaded)) out.push_back(std::move(finding));
  sort_by_line(out);
  return out;
}

}  // namespace mirdlek
