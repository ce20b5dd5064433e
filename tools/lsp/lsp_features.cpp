/*
 * Turns one open document into the JSON that the language server sends back for diagnostics,
 * hover, navigation, outline, lenses, completion and code actions. The answers read a
 * DocumentView: the text and its line index give offsets and ranges, while the loaded knowledge
 * base gives roles and topics. Requests that carry a position go through line_under to find the
 * loaded line, and its role then decides whether there is an answer. Nothing is kept between
 * calls, so sample questions are run again for each request that needs their verdicts. Code
 * actions go further and load edited copies of the text to see which count leaves fewer findings.
 */
#include "lsp/lsp_features.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "check/check.h"
#include "check/check_support.h"
#include "console/ascii.h"
#include "coverage.h"
#include "explain.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "kb/numbering.h"
#include "knowledge/tokens.h"
#include "sample_questions.h"

namespace mirdlek::lsp {

namespace {

// The protocol's numbers for what the answers hold.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
constexpr int kSeverityInformation = 3;
constexpr int kSymbolNamespace = 3;
constexpr int kSymbolFunction = 12;
constexpr int kCompletionKeyword = 14;

// Contexts are shown cut to this many characters in the outline.
constexpr size_t kContextShown = 40;
// Counts tried on either side of a count line, and count lines tried for
// one request: each try loads and checks the whole file again.
constexpr int kCountReach = 2;
// With two counts on either side and three lines, one request loads and checks at most 12 edited
// copies, on top of the check that code_actions starts with.
constexpr size_t kCountLinesTried = 3;

const char* const kSource = "mirdlek-kb";

// A token offered as completion, with what it does.
struct TokenHelp {
  // Starts with the asterisk; completion_item drops the first character on that understanding.
  std::string_view token;
  std::string_view description;
};

// The token is eight characters long with its closing space, and topic_summary strips that same
// length from alias lines, so a change here also changes how phrases are shown there.
constexpr TokenHelp kAliasLine = {"*ALIAS* ", "one more trigger phrase for this topic"};

json position_json(TextPosition position) {
  return {{"line", position.line}, {"character", position.character}};
}

// The location covers the whole file line, however many pieces the loader cut it into.
json location_json(const DocumentView& document, int file_line) {
  return {{"uri", document.uri}, {"range", range_json(document.lines.file_line_range(file_line))}};
}

int protocol_severity(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return kSeverityError;
    case Severity::Warning:
      return kSeverityWarning;
    case Severity::Note:
      return kSeverityInformation;
  }
  // A severity without a case above is shown as a warning.
  return kSeverityWarning;
}

std::string line_ref(int line) {
  return "line " + std::to_string(line);
}

// The line read at the position; for an over-long line, the piece that
// holds the position's column.
const KbLine* line_under(const DocumentView& document, TextPosition position) {
  // Null when the loader kept nothing for this file line, which callers must test. Otherwise the
  // pointer leads into document.loaded and is good for as long as that is.
  int file_line = document.lines.file_line_of(position);
  std::vector<const KbLine*> pieces = lines_at(document.loaded, file_line);
  if (pieces.empty()) return nullptr;
  size_t column = document.lines.offset_of(position) - document.lines.file_line_offset(file_line);
  // Pieces are taken to be kKbLineLimit bytes each, so a column two and a half limits into the
  // line picks index 2, the third piece. The minimum keeps a column at or past the end on the last
  // piece instead of running off the vector.
  size_t piece = std::min(pieces.size() - 1, column / static_cast<size_t>(kKbLineLimit));
  return pieces[piece];
}

// --- hover ------------------------------------------------------------------

std::optional<SampleQuestion> sample_at(const LoadedKb& loaded, int file_line) {
  // Whether a line is a sample question depends on the lines before it, so the walk has to be fed
  // from the first line on and cannot start at file_line. The first loaded line with that number
  // settles the answer.
  SampleQuestionWalk walk;
  for (const KbLine& line : loaded.lines) {
    std::optional<SampleQuestion> sample = walk.next(line);
    if (line.line_number == file_line) return sample;
  }
  return std::nullopt;
}

// What check says of a sample question: empty when its topic answers it.
// What check made of each sample question, by its line: the finding of
// one that fails, and the lines of those that pass. A sample that is in
// neither was not asked at all, which is no pass.
struct SampleVerdicts {
  std::map<int, std::string> failures;
  std::set<int> passed;

  explicit SampleVerdicts(const LoadedKb& loaded) {
    SampleQuestionRun run = run_sample_questions(loaded);
    // emplace keeps the first finding for a line and ignores later ones, so a sample with several
    // findings reports the one that came first in the run.
    for (const Diagnostic& finding : run.findings) failures.emplace(finding.line, finding.message);
    for (const SampleOutcome& outcome : run.outcomes)
      if (outcome.passed) passed.insert(outcome.line);
  }

  // Why a sample does not pass, if it does not: its finding, or why it
  // was not asked.
  std::optional<std::string> trouble(const LoadedKb& loaded, const SampleQuestion& sample) const {
    // The order matters: a recorded failure wins over a pass on the same line, and only a line
    // found in neither container is explained as not asked. An empty optional is the one result
    // that means the sample passed.
    if (auto failure = failures.find(sample.line); failure != failures.end())
      return failure->second;
    if (passed.contains(sample.line)) return std::nullopt;
    return sample_topic_loaded(loaded, sample)
               ? "not asked: its keys leave the question line empty"
               : "not asked: its topic is cut short by the end of the file";
  }
};

// Explains why the loader has nothing for a line: either it is among the unread lines reported for
// the document, or it stands at or after the first Ctrl-Z. An empty result means neither reason
// holds, and hover then answers null.
std::string unread_role(const DocumentView& document, int file_line) {
  bool unread = false;
  for_each_unread_line(document.loaded, [&unread, file_line](const KbLine& line) {
    unread = unread || line.line_number == file_line;
  });
  if (unread) return "not read: the topic table is full";
  size_t ctrl_z = document.text.find('\x1a');
  if (ctrl_z == std::string_view::npos) return "";
  int ctrl_z_line = document.lines.file_line_of(document.lines.position_of(ctrl_z));
  if (file_line < ctrl_z_line) return "";
  return "not read: after a Ctrl-Z, which ends the file";
}

std::string list_of(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

std::string reply_ref(const LoadedKb& loaded, const KbLine& reply) {
  std::string role = describe_line(reply);
  // A response is named by its slot and needs its topic beside it to be told apart from the same
  // slot elsewhere; the other roles keep describe_line's wording.
  if (reply.role == LineRole::Response) role = response_name(reply.slot);
  if (reply.role == LineRole::Response) role += " of " + topic_reference(loaded, reply.topic);
  return role + " at " + line_ref(reply.line_number);
}

// Builds the part of a hover that shows how a topic fits in: its phrases, the replies its context
// follows, and the phrases an earlier topic takes from it. Each entry carries its line number so
// that the reader can go there.
std::string topic_summary(const LoadedKb& loaded, int topic) {
  std::string out = topic_reference(loaded, topic) + "\n";
  // This return has to come before the context is read below: a topic index at or past topic_count
  // belongs to a topic the file ended in, which has no loaded entry to describe.
  if (topic >= loaded.kb.topic_count)
    return out + "the file ends inside this topic, which is therefore not loaded\n";
  std::vector<std::string> phrases;
  for (const KbLine* line : phrase_lines(loaded, topic)) {
    std::string_view written = line->text;
    // An alias line carries its marker in front of the phrase. The minimum is needed because
    // remove_prefix past the end of a view is undefined, and a line may be shorter than the
    // marker.
    if (line->role == LineRole::Alias)
      written.remove_prefix(std::min(written.size(), kAliasLine.token.size()));
    phrases.push_back(mirdlek::quoted(unquoted(written)) + " (" + line_ref(line->line_number) +
                      ")");
  }
  out += "phrases: " + list_of(phrases) + "\n";
  const Slot& context = loaded.kb.topics[topic].context;
  if (!context) {
    out += "no context: eligible after any reply\n";
  } else {
    std::vector<std::string> fits;
    for (const KbLine* reply : replies_fitting(loaded, topic))
      fits.push_back(reply_ref(loaded, *reply));
    out += "context " + mirdlek::quoted(*context) +
           (fits.empty() ? " fits no reply\n" : " fits: " + list_of(fits) + "\n");
  }
  for (const TakenPhrase& taken : phrases_taken_earlier(loaded, topic))
    out += "phrase " + mirdlek::quoted(taken.phrase) + " (" + line_ref(taken.phrase_line) +
           ") is answered first by " + topic_reference(loaded, taken.taken_by) + "\n";
  return out;
}

// Puts together what the line is, what it makes eligible if it is a reply, and the summary of its
// topic. A sample question is described by its verdict instead of its role.
std::string hover_text(const DocumentView& document, const KbLine& line) {
  const LoadedKb& loaded = document.loaded;
  std::optional<SampleQuestion> sample = sample_at(loaded, line.line_number);
  std::string out = line_ref(line.line_number) + ": ";
  if (sample) {
    out += "sample question of " + topic_number_name(sample->topic) + "\n";
    // This runs the sample questions of the whole file to learn the verdict of one, so a hover on
    // a sample costs far more than a hover on another line.
    std::optional<std::string> trouble = SampleVerdicts(loaded).trouble(loaded, *sample);
    out += (trouble ? *trouble : "passes: its topic answers it") + "\n";
  } else {
    out += describe_line(line) + "\n";
  }
  if (reply_template(loaded, line)) {
    std::vector<std::string> topics;
    for (int topic : topics_made_eligible(loaded, line))
      topics.push_back(topic_reference(loaded, topic));
    if (!topics.empty()) out += "makes eligible: " + list_of(topics) + "\n";
  }
  // A sample question brings its own topic number, which is used in place of the line's. A
  // negative number means that the line belongs to no topic, and the summary is left out.
  int topic = sample ? sample->topic : line.topic;
  if (topic >= 0) out += "\n" + topic_summary(loaded, topic);
  return out;
}

// --- completion -------------------------------------------------------------

json completion_item(const TokenHelp& help, TextRange typed) {
  std::string rest = std::string(help.token.substr(1));  // the asterisk is typed already
  return {{"label", std::string(help.token)},
          {"kind", kCompletionKeyword},
          {"detail", std::string(help.description)},
          {"filterText", rest},
          {"textEdit", {{"range", range_json(typed)}, {"newText", rest}}}};
}

// --- code actions -----------------------------------------------------------

// Where the number of a count line stands: its sign and digits.
struct NumberSpan {
  size_t start = 0;
  size_t end = 0;
};

// Finds the number as byte offsets into the text, end exclusive. For "  +12 abc" the start is 2,
// the digits begin at 3 and the result is {2, 5}. Text that is blank, or that has no digit after
// the optional sign, gives nothing.
std::optional<NumberSpan> number_span(std::string_view text) {
  size_t start = text.find_first_not_of(" \t\n\v\f\r");
  if (start == std::string_view::npos) return std::nullopt;
  size_t digits = start + (text[start] == '+' || text[start] == '-' ? 1 : 0);
  size_t end = digits;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == digits) return std::nullopt;
  return NumberSpan{start, end};
}

// The count lines whose blocks the findings in the range stand in or after.
std::vector<const KbLine*> counts_to_try(const LoadedKb& loaded,
                                         const std::vector<Diagnostic>& findings, int first,
                                         int last) {
  std::vector<const KbLine*> counts;
  // Keeps the list free of null and of repeats, since several findings often share one count line
  // and each entry costs a round of reloads.
  auto add = [&counts](const KbLine* line) {
    if (line && std::find(counts.begin(), counts.end(), line) == counts.end())
      counts.push_back(line);
  };
  auto count_above = [&loaded](int file_line) -> const KbLine* {
    const KbLine* found = nullptr;
    for (const KbLine& line : loaded.lines) {
      if (line.line_number > file_line) break;
      if (is_count_role(line.role)) found = &line;
    }
    return found;
  };
  // Count lines inside the range go in first, so that they survive the cut to kCountLinesTried
  // ahead of those reached through a finding.
  for (const KbLine& line : loaded.lines)
    if (is_count_role(line.role) && line.line_number >= first && line.line_number <= last)
      add(&line);
  for (const Diagnostic& finding : findings)
    if (finding.line >= first && finding.line <= last) add(count_above(finding.line));
  if (counts.size() > kCountLinesTried) counts.resize(kCountLinesTried);
  return counts;
}

struct CountFix {
  int count = 0;
  size_t findings = 0;
};

// The one count within reach that leaves the fewest findings, if it leaves
// fewer than there are now and no other count leaves as few.
std::optional<CountFix> best_count(const DocumentView& document, const KbLine& count_line,
                                   NumberSpan span, size_t findings_now) {
  // The span is measured in the loaded text but applied to the file's bytes, so the two must be
  // the same for this line; code_actions checks that before it calls.
  size_t line_start = document.lines.file_line_offset(count_line.line_number);
  int count = parse_count(count_line.text);
  std::optional<CountFix> best;
  bool tied = false;
  for (int candidate = count - kCountReach; candidate <= count + kCountReach; ++candidate) {
    // The present count is no change, and a count below zero is not tried: from 1 the candidates
    // are 0, 2 and 3.
    if (candidate == count || candidate < 0) continue;
    std::string edited(document.text);
    edited.replace(line_start + span.start, span.end - span.start, std::to_string(candidate));
    // The edited copy is loaded for the same hour and checked against the same common words as the
    // open document, so that a difference in the number of findings comes from the count alone.
    size_t left =
        check_kb(load_kb_bytes(std::move(edited), document.hour), document.common_words).size();
    // A tie is tracked against the best so far and forgotten when a lower number turns up. If
    // counts 1, 2, 4 and 5 leave 4, 1, 3 and 1 findings, 5 ties with 2 and nothing is offered; if
    // 5 left none, it would win outright.
    if (best && left == best->findings) tied = true;
    if (!best || left < best->findings) {
      best = CountFix{candidate, left};
      tied = false;
    }
  }
  if (!best || tied || best->findings >= findings_now) return std::nullopt;
  return best;
}

}  // namespace

json range_json(TextRange range) {
  return {{"start", position_json(range.start)}, {"end", position_json(range.end)}};
}

TextPosition position_from_json(const json& position) {
  // at() throws when a member is missing and get<int>() when it is not a number, so a malformed
  // request surfaces as an exception in the caller. The values are not checked against the
  // document here.
  return TextPosition{position.at("line").get<int>(), position.at("character").get<int>()};
}

TextRange range_from_json(const json& range) {
  return TextRange{position_from_json(range.at("start")), position_from_json(range.at("end"))};
}

json diagnostics(const DocumentView& document, const std::vector<Diagnostic>& findings) {
  json out = json::array();
  for (const Diagnostic& finding : findings) {
    json related = json::array();
    if (!finding.hint.empty())
      related.push_back({{"location", location_json(document, finding.line)},
                         {"message", "hint: " + finding.hint}});
    std::string message = finding.message;
    if (finding.caused_by) {
      // A consequence points at its cause, and the cause at each of them.
      message = "follows from " + line_ref(finding.caused_by) + ": " + message;
      // Several findings can share the cause's line; those that are consequences themselves are
      // passed over, so that a cause shown here is one that stands alone.
      for (const Diagnostic& cause : findings)
        if (cause.line == finding.caused_by && !cause.caused_by)
          related.push_back({{"location", location_json(document, cause.line)},
                             {"message", "cause: " + cause.message}});
    } else {
      for (const Diagnostic& consequence : findings)
        if (consequence.caused_by == finding.line)
          related.push_back({{"location", location_json(document, consequence.line)},
                             {"message", "brings: " + consequence.message}});
    }
    // The hint also stands on a line of its own under the message: editors
    // show a message in full, while many never show related information.
    if (!finding.hint.empty()) message += "\nhint: " + finding.hint;
    json item = {{"range", range_json(document.lines.file_line_range(finding.line))},
                 {"severity", protocol_severity(finding.severity)},
                 {"source", kSource},
                 {"message", message}};
    if (!related.empty()) item["relatedInformation"] = std::move(related);
    out.push_back(std::move(item));
  }
  return out;
}

json hover(const DocumentView& document, TextPosition position) {
  int file_line = document.lines.file_line_of(position);
  const KbLine* line = line_under(document, position);
  std::string text;
  if (line) {
    text = hover_text(document, *line);
  } else {
    std::string role = unread_role(document, file_line);
    // Becomes JSON null, the protocol's way to say that there is nothing to show.
    if (role.empty()) return nullptr;
    text = line_ref(file_line) + ": " + role + "\n";
  }
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}},
          {"range", range_json(document.lines.file_line_range(file_line))}};
}

json definition(const DocumentView& document, TextPosition position) {
  const KbLine* line = line_under(document, position);
  // Null says that the question does not apply to this line, while a context line that fits no
  // reply gets an empty array.
  if (!line || line->role != LineRole::Context) return nullptr;
  json out = json::array();
  for (const KbLine* reply : replies_fitting(document.loaded, line->topic))
    out.push_back(location_json(document, reply->line_number));
  return out;
}

json references(const DocumentView& document, TextPosition position, bool include_declaration) {
  const KbLine* line = line_under(document, position);
  if (!line || !reply_template(document.loaded, *line)) return nullptr;
  json out = json::array();
  if (include_declaration) out.push_back(location_json(document, line->line_number));
  // The reverse of definition: from a reply to the context lines it satisfies.
  for (int topic : topics_made_eligible(document.loaded, *line))
    out.push_back(location_json(document, document.loaded.topics[topic].context_line));
  return out;
}

// Turns the outline's entries into a flat list of symbols. The range runs from the start of an
// entry's first line to the end of its last, and the selection covers the line that names it; the
// protocol wants the selection to lie inside the range.
json document_symbols(const DocumentView& document) {
  using Kind = OutlineEntry::Kind;
  const LoadedKb& loaded = document.loaded;
  json out = json::array();
  for (const OutlineEntry& entry : outline(loaded)) {
    std::string name, detail;
    switch (entry.kind) {
      case Kind::Greetings:
        name = "greetings";
        detail = std::to_string(entry.entries) + (entry.entries == 1 ? " greeting" : " greetings");
        break;
      case Kind::NoMatches:
        name = "NOMATCH";
        detail = std::to_string(entry.entries) +
                 (entry.entries == 1 ? " no-match reply" : " no-match replies");
        break;
      case Kind::Topic: {
        name = topic_name(loaded, entry.topic);
        detail = topic_number_name(entry.topic);
        const Slot& context = loaded.kb.topics[entry.topic].context;
        if (entry.topic >= loaded.kb.topic_count)
          detail += ", cut short by the end of the file";
        else if (context)
          detail +=
              " after " + mirdlek::quoted(std::string_view(*context).substr(0, kContextShown));
        break;
      }
    }
    TextRange range{document.lines.file_line_range(entry.first_line).start,
                    document.lines.file_line_range(entry.last_line).end};
    out.push_back(
        {{"name", name},
         {"detail", detail},
         {"kind", entry.kind == Kind::Topic ? kSymbolFunction : kSymbolNamespace},
         {"range", range_json(range)},
         {"selectionRange", range_json(document.lines.file_line_range(entry.name_line))}});
  }
  return out;
}

json code_lenses(const DocumentView& document) {
  const LoadedKb& loaded = document.loaded;
  // Built once for all lenses, since constructing it runs every sample question of the file.
  const SampleVerdicts verdicts(loaded);
  json out = json::array();
  for_each_sample_question(loaded, [&](const SampleQuestion& sample) {
    // This leaves the callback, not the walk: samples past the limit are still visited but add
    // nothing. The topic hints further down are not held to this limit.
    if (out.size() == kMaxCodeLenses) return;
    std::optional<std::string> trouble = verdicts.trouble(loaded, sample);
    std::string title =
        trouble ? *trouble : "passes: " + topic_reference(loaded, sample.topic) + " answers it";
    out.push_back({{"range", range_json(document.lines.file_line_range(sample.line))},
                   {"command", {{"title", title}, {"command", ""}}}});
  });
  // On each topic's keyword line, what of the topic no sample reaches.
  Coverage coverage(loaded);
  coverage.add_sample_questions();
  for (int topic = 0; topic < loaded.kb.topic_count; ++topic) {
    std::string hint = coverage.topic_hint(topic, "sample question", false);
    int line = loaded.topics[static_cast<size_t>(topic)].keyword_line;
    // A topic with nothing to report, or without a keyword line to carry the lens, gets none.
    if (hint.empty() || line == 0) continue;
    out.push_back({{"range", range_json(document.lines.file_line_range(line))},
                   {"command", {{"title", hint}, {"command", ""}}}});
  }
  return out;
}

json completion(const DocumentView& document, TextPosition position) {
  json items = json::array();
  const KbLine* line = line_under(document, position);
  size_t cursor = document.lines.offset_of(position);
  // Walks back over the letters before the cursor to the start of the word. It stops at any other
  // character, line ends included, so the asterisk tested next stands on the cursor's own line.
  size_t word = cursor;
  while (word > 0 && is_letter(document.text[word - 1])) --word;
  // The test for zero must come before the look at the preceding byte, which does not exist at the
  // start of the text.
  if (!line || word == 0 || document.text[word - 1] != '*')
    return {{"isIncomplete", false}, {"items", items}};
  TextRange typed{document.lines.position_of(word), document.lines.position_of(cursor)};
  // An alias marker counts only at the start of a line, so it is offered when the asterisk, at
  // word - 1, is the line's first byte.
  size_t line_start = document.lines.file_line_offset(line->line_number);
  if (is_counted_text(line->role)) {
    // The reply tokens first, then those that act as the reply is typed,
    // then those put in as the file is read.
    for (TokenPhase phase : {TokenPhase::Reply, TokenPhase::Typing, TokenPhase::Loading})
      for (const TokenInfo& token : kTokens)
        if (token.phase == phase)
          items.push_back(completion_item({token.text, token.meaning}, typed));
  } else if ((line->role == LineRole::Attribute || line->role == LineRole::Alias) &&
             word - 1 == line_start) {
    items.push_back(completion_item(kAliasLine, typed));
  }
  // Declared complete, so an editor may narrow the list by itself as more letters are typed.
  return {{"isIncomplete", false}, {"items", items}};
}

// Offers two kinds of edits for the range: counts found by trial in best_count, which replace just
// the number, and the mends that findings bring along, which replace their whole line.
json code_actions(const DocumentView& document, TextRange range) {
  json out = json::array();
  const LoadedKb& loaded = document.loaded;
  int first = document.lines.file_line_of(range.start);
  // A range whose end lies above its start is treated as the first line alone.
  int last = std::max(first, document.lines.file_line_of(range.end));
  std::vector<Diagnostic> findings = check_kb(loaded, document.common_words);
  for (const KbLine* count_line : counts_to_try(loaded, findings, first, last)) {
    // Skips a line whose loaded text differs from the file's, such as one piece of an over-long
    // line, because offsets found in the one would point at the wrong bytes in the other.
    if (count_line->text != document.lines.file_line_text(count_line->line_number)) continue;
    std::optional<NumberSpan> span = number_span(count_line->text);
    if (!span) continue;
    std::optional<CountFix> fix = best_count(document, *count_line, *span, findings.size());
    if (!fix) continue;
    TextRange number = document.lines.file_line_range(count_line->line_number);
    // The end must be set before the start is moved, as both are measured from the line's
    // beginning. For a span of {2, 5} the characters become 2 to 5; the other order would give 7.
    // Bytes serve as characters here because the span and what precedes it are ASCII.
    number.end.character = number.start.character + static_cast<int>(span->end);
    number.start.character += static_cast<int>(span->start);
    json edit = {{"range", range_json(number)}, {"newText", std::to_string(fix->count)}};
    out.push_back({{"title", "Change the count at " + line_ref(count_line->line_number) + " to " +
                                 std::to_string(fix->count) + " to match the lines that follow"},
                   {"kind", "quickfix"},
                   {"isPreferred", true},
                   {"edit", {{"changes", {{std::string(document.uri), json::array({edit})}}}}}});
  }
  for (const Diagnostic& finding : findings) {
    if (!finding.mend || finding.line < first || finding.line > last) continue;
    json edit = {{"range", range_json(document.lines.file_line_range(finding.line))},
                 {"newText", finding.mend->text}};
    out.push_back({{"title", finding.mend->title},
                   {"kind", "quickfix"},
                   {"edit", {{"changes", {{std::string(document.uri), json::array({edit})}}}}}});
  }
  return out;
}

}  // namespace mirdlek::lsp
