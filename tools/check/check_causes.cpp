#include "check/check_causes.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "check/check_support.h"
#include "console/ascii.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "knowledge/loader.h"

namespace mirdlek {

namespace {

// Mended copies tried in one check at most: a file out of step in more
// places than this shows the rest of its findings ungrouped.
constexpr int kMostTrials = 40;
// Nor more bytes than this loaded and checked again in all, so that a file
// far larger than any knowledge base costs no more than a few copies.
constexpr size_t kMostBytesTried = size_t{8} << 20;
// How far above and below the first finding of a trail its cause is looked for.
constexpr int kLinesAbove = 4;
constexpr int kLinesBelow = 2;

enum class Cause {
  MisspeltHeader,
  IndentedAlias,
  CountWord,
  NegativeCount,
  CommentCounted,
  ResponseAsComment,
  SplitLine,
  MissingEmptyLine,
  ExtraEmptyLine,
  CountTooMany,
  CountTooFew,
};

struct Mend {
  Cause cause;
  int line;  // the file line the cause stands on
  enum class Edit { Replace, InsertBefore, Delete } edit = Edit::Replace;
  std::string text;    // Replace: the mended line
  int count = 0;       // CountTooMany, CountTooFew: the count as written
  int named_line = 0;  // MissingEmptyLine: the line that begins the topic
};

// The file's lines, split at line feeds; joined again they give the bytes.
std::vector<std::string> file_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = bytes.find('\n', start);
    lines.emplace_back(bytes.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

std::string mended_bytes(const std::vector<std::string>& lines, const Mend& mend) {
  std::string bytes;
  for (size_t i = 0; i < lines.size(); ++i) {
    int number = static_cast<int>(i) + 1;
    std::string_view line = lines[i];
    if (number == mend.line) {
      if (mend.edit == Mend::Edit::Delete) continue;
      if (mend.edit == Mend::Edit::InsertBefore) bytes += "\n";
      if (mend.edit == Mend::Edit::Replace) line = mend.text;
    }
    bytes += line;
    if (i + 1 < lines.size()) bytes += '\n';
  }
  return bytes;
}

// The line of the original file that a line of the mended copy stands for;
// 0 for the line the mend put in.
int original_line(const Mend& mend, int line) {
  switch (mend.edit) {
    case Mend::Edit::Replace:
      return line;
    case Mend::Edit::InsertBefore:
      return line < mend.line ? line : line == mend.line ? 0 : line - 1;
    case Mend::Edit::Delete:
      return line < mend.line ? line : line + 1;
  }
  return line;
}

std::string_view without_carriage_return(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<int> number_word(std::string_view text) {
  static constexpr std::string_view kWords[] = {"ZERO", "ONE",   "TWO",   "THREE", "FOUR", "FIVE",
                                                "SIX",  "SEVEN", "EIGHT", "NINE",  "TEN"};
  std::string word = in_capitals(trimmed(text));
  for (int n = 0; n < static_cast<int>(std::size(kWords)); ++n)
    if (word == kWords[n]) return n;
  return std::nullopt;
}

bool looks_like_nomatch(std::string_view text) {
  std::string letters;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '_' && c != '-') letters += c;
  return text != "NOMATCH" && equal_folding_case(letters, "NOMATCH");
}

// Whether the text, taken as a context, fits a reply given from another
// line: a line that copies the start of a reply is most likely a context.
bool fits_another_reply(const LoadedKb& loaded, const KbLine& line) {
  Slot context{std::string(line.text)};
  for (const KbLine& other : loaded.lines) {
    if (&other == &line) continue;
    const std::string* text = reply_template(loaded, other);
    if (text && context_fits(context, *text)) return true;
  }
  return false;
}

// Whether a comment line stands among the lines the count takes in.
bool counts_a_comment(const LoadedKb& loaded, const KbLine& count) {
  for (const KbLine* at = line_after(loaded, count); at; at = line_after(loaded, *at)) {
    if (is_counted_comment(at->role)) return true;
    if (!is_counted_text(at->role)) return false;
  }
  return false;
}

// A topic begun without its empty line: its keyword is read as the context
// of a record that follows the last line of a counted block, or the comment
// lines (a section's heading, sample questions) that stand between them.
// The empty line belongs above those comment lines, so that the samples
// stand inside the topic. `read` is the context line or one of the
// comment lines.
std::optional<Mend> missing_empty_line(const LoadedKb& loaded, const KbLine& read) {
  const KbLine* first = &read;
  while (const KbLine* above = line_before(loaded, *first)) {
    if (above->role != LineRole::Comment) break;
    first = above;
  }
  const KbLine* context = &read;
  while (context && context->role == LineRole::Comment) context = line_after(loaded, *context);
  const KbLine* before = line_before(loaded, *first);
  if (!context || context->role != LineRole::Context || context->text.empty() ||
      has_small_letter(context->text) || !before || !is_counted_text(before->role) ||
      fits_another_reply(loaded, *before))
    return std::nullopt;
  Mend mend{Cause::MissingEmptyLine, first->line_number, Mend::Edit::InsertBefore, "", 0};
  mend.named_line = context->line_number;
  return mend;
}

// A response written as a comment line, most often by copying the reply
// that a follow-up's context names: the comment lines among a topic's
// responses that hold text, tried from the comment line itself or from the
// keyword of a topic that such lines leave without a response.
std::vector<const KbLine*> responses_as_comments(const LoadedKb& loaded, const KbLine& read) {
  std::vector<const KbLine*> comments;
  // A comment meant as one (a note to the author) leaves the topic other
  // responses and names no follow-up.
  auto worth_trying = [&loaded](const KbLine& line) {
    if (line.role != LineRole::ResponseComment) return false;
    std::string_view text = trimmed(line.text.substr(1));
    return !text.empty() &&
           (in_silent_topic(loaded, line) || !topics_made_eligible(loaded.kb, text).empty());
  };
  if (worth_trying(read)) comments.push_back(&read);
  if (read.role == LineRole::Keyword && read.topic < loaded.kb.topic_count &&
      !topic_has_responses(loaded.kb, read.topic))
    for (const KbLine& line : loaded.lines)
      if (line.topic == read.topic && line.line_number > read.line_number && worth_trying(line))
        comments.push_back(&line);
  return comments;
}

// The mends worth trying at one line, most telling first.
void mends_at(const LoadedKb& loaded, const std::vector<std::string>& lines, int number,
              std::vector<Mend>& out) {
  std::string_view raw = without_carriage_return(lines[number - 1]);
  const KbLine* read = nullptr;
  for (const KbLine& line : loaded.lines) {
    if (line.line_number == number) {
      read = &line;
      break;
    }
  }
  if (raw.size() >= static_cast<size_t>(kKbLineLimit))
    out.push_back({Cause::SplitLine, number, Mend::Edit::Replace,
                   std::string(raw.substr(0, kKbLineLimit - 1)), 0});
  if (!read) return;
  if (read->role == LineRole::Context && looks_like_nomatch(read->text))
    out.push_back({Cause::MisspeltHeader, number, Mend::Edit::Replace, "NOMATCH", 0});
  std::string_view left = raw.substr(std::min(raw.size(), raw.find_first_not_of(" \t")));
  if (left.size() < raw.size() && left.starts_with("*ALIAS*"))
    out.push_back({Cause::IndentedAlias, number, Mend::Edit::Replace, std::string(left), 0});
  if (is_count_role(read->role)) {
    if (std::optional<int> n = number_word(read->text))
      out.push_back({Cause::CountWord, number, Mend::Edit::Replace, std::to_string(*n), *n});
  }
  if (std::optional<Mend> mend = missing_empty_line(loaded, *read)) out.push_back(*mend);
  for (const KbLine* comment : responses_as_comments(loaded, *read)) {
    std::string_view text = trimmed(comment->text.substr(1));
    out.push_back({Cause::ResponseAsComment, comment->line_number, Mend::Edit::Replace,
                   std::string(text), 0});
  }
  bool empty_record_line =
      (read->role == LineRole::Context || read->role == LineRole::Keyword) && read->text.empty();
  if (empty_record_line) out.push_back({Cause::ExtraEmptyLine, number, Mend::Edit::Delete, "", 0});
  if (is_count_role(read->role) && begins_with_number(read->text)) {
    int n = parse_count(read->text);
    if (n < 0)
      out.push_back({Cause::NegativeCount, number, Mend::Edit::Replace, std::to_string(-n), n});
    if (n >= 1)
      out.push_back({Cause::CountTooMany, number, Mend::Edit::Replace, std::to_string(n - 1), n});
    Cause too_few = counts_a_comment(loaded, *read) ? Cause::CommentCounted : Cause::CountTooFew;
    if (n >= 0) out.push_back({too_few, number, Mend::Edit::Replace, std::to_string(n + 1), n});
  }
}

// Two lines of a trail may bring the same mend: each is tried once.
std::vector<Mend> without_repeats(std::vector<Mend> mends) {
  std::vector<Mend> kept;
  for (Mend& mend : mends) {
    bool repeat = std::any_of(kept.begin(), kept.end(), [&](const Mend& k) {
      return k.cause == mend.cause && k.line == mend.line && k.text == mend.text;
    });
    if (!repeat) kept.push_back(std::move(mend));
  }
  return kept;
}

std::string count_what(const LoadedKb& loaded, int number) {
  for (const KbLine& line : loaded.lines) {
    if (line.line_number != number) continue;
    if (line.role == LineRole::GreetingCount) return "greeting count";
    if (line.role == LineRole::NoMatchCount) return "no-match count";
    return "response count of topic " + topic_name(loaded, line.topic);
  }
  return "count";
}

// The cause, said at its own line.
Diagnostic cause_finding(const LoadedKb& loaded, const std::vector<std::string>& lines,
                         const Mend& mend, int following) {
  std::string_view raw = without_carriage_return(lines[mend.line - 1]);
  std::string message, hint;
  Severity severity = Severity::Warning;
  switch (mend.cause) {
    case Cause::MisspeltHeader:
      message = quoted(raw) + " is read as the context of a topic, not as a no-match header";
      hint = "did you mean NOMATCH?";
      break;
    case Cause::IndentedAlias:
      message = "alias line " + quoted(raw) +
                " is indented: it does not begin with *ALIAS* and is not read as an alias";
      hint = "start the line with *ALIAS*";
      break;
    case Cause::CountWord:
      message = "count " + quoted(raw) + " is written as a word and reads as 0";
      hint = "write " + mend.text;
      break;
    case Cause::SplitLine:
      severity = Severity::Error;
      message = raw.size() == static_cast<size_t>(kKbLineLimit)
                    ? "line is exactly " + std::to_string(kKbLineLimit) +
                          " characters long and is read as two lines: its text, then an empty line"
                    : "line is " + std::to_string(raw.size()) + " characters long and is read as " +
                          "more than one line, " + std::to_string(kKbLineLimit) + " at a time";
      hint = "a line holds at most " + std::to_string(kKbLineLimit - 1) + " characters";
      break;
    case Cause::MissingEmptyLine:
      message = "line " + std::to_string(mend.named_line) + " " +
                quoted(without_carriage_return(lines[mend.named_line - 1])) +
                " looks like the keyword of a new topic: missing empty line before line " +
                std::to_string(mend.line) + "?";
      hint = "a topic that answers at any time starts with an empty line";
      break;
    case Cause::ExtraEmptyLine:
      message = "this empty line starts a topic of its own and puts the lines after it out of step";
      hint = "an empty line is the context line of a new topic, not a separator; remove it";
      break;
    case Cause::CountTooMany:
      message = count_what(loaded, mend.line) + " " + std::to_string(mend.count) +
                " is one too many: the last line it takes in begins the next record";
      hint = "write " + mend.text;
      break;
    case Cause::NegativeCount:
      message = "count " + std::to_string(mend.count) +
                " is negative and announces no lines; the lines after it start the next record";
      hint = "write the number of lines that follow, " + mend.text + " perhaps";
      break;
    case Cause::CommentCounted:
      message = count_what(loaded, mend.line) + " " + std::to_string(mend.count) +
                " is one too few for the lines that follow it: a comment line among them is "
                "counted as one";
      hint = "write " + mend.text + ", or move the comment above the count line";
      break;
    case Cause::ResponseAsComment:
      message = counted_place(loaded, *lines_at(loaded, mend.line).front()) +
                " is written as a comment line and gets no text";
      hint = "remove the \";\" if the line is meant as the response: " + quoted(mend.text);
      break;
    case Cause::CountTooFew:
      message = count_what(loaded, mend.line) + " " + std::to_string(mend.count) +
                " is one too few: the line after its block is read as the start of the next record";
      hint = "write " + mend.text;
      break;
  }
  if (following > 0)
    message += "; " + std::to_string(following) +
               (following == 1 ? " finding below follows" : " findings below follow") + " from it";
  return Diagnostic{mend.line, severity, message, hint};
}

// A mend that puts a line in or takes one out moves the line numbers that
// messages name, and one that shortens a line changes the lengths they
// give: findings are the same when they differ only in their numbers.
std::string without_digits(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c < '0' || c > '9') kept += c;
  return kept;
}

bool same_finding(const Diagnostic& a, const Diagnostic& b) {
  return a.line == b.line && a.severity == b.severity &&
         without_digits(a.message) == without_digits(b.message);
}

struct Trial {
  std::vector<size_t> explained;  // indexes into the findings
  bool brings_new = false;
};

Trial try_mend(const LoadedKb& loaded, const std::vector<std::string>& lines,
               const std::vector<Diagnostic>& findings, const Mend& mend, const KbCheck& check) {
  LoadedKb mended = load_kb_bytes(mended_bytes(lines, mend), loaded.hour);
  std::vector<Diagnostic> after = check(mended);
  for (Diagnostic& finding : after) finding.line = original_line(mend, finding.line);
  Trial trial;
  for (size_t i = 0; i < findings.size(); ++i) {
    bool stays = std::any_of(after.begin(), after.end(),
                             [&](const Diagnostic& d) { return same_finding(d, findings[i]); });
    if (!stays) trial.explained.push_back(i);
  }
  trial.brings_new = std::any_of(after.begin(), after.end(), [&](const Diagnostic& d) {
    return std::none_of(findings.begin(), findings.end(),
                        [&](const Diagnostic& f) { return same_finding(d, f); });
  });
  return trial;
}

}  // namespace

std::vector<Diagnostic> group_by_cause(const LoadedKb& loaded, std::vector<Diagnostic> findings,
                                       const KbCheck& check, std::vector<Diagnostic> followers) {
  int affordable = static_cast<int>(kMostBytesTried / std::max<size_t>(loaded.bytes.size(), 1));
  int most_trials = std::min(kMostTrials, affordable);
  if (findings.empty() || most_trials == 0) {
    for (Diagnostic& follower : followers) findings.push_back(std::move(follower));
    return findings;
  }
  sort_by_line(findings);
  // A follower may follow from a cause but begins no trail of its own.
  size_t seeds = findings.size();
  sort_by_line(followers);
  for (Diagnostic& follower : followers) findings.push_back(std::move(follower));
  // Each mended copy is compared with the findings as first made: those of
  // a trail already grouped are marked as notes below, yet a mend further
  // on leaves them standing as they were.
  const std::vector<Diagnostic> as_made = findings;
  std::vector<std::string> lines = file_lines(loaded.bytes);
  int last_line = static_cast<int>(lines.size());
  std::vector<bool> grouped(findings.size(), false);
  std::vector<bool> dropped(findings.size(), false);
  std::vector<Diagnostic> causes;
  int trials = 0;
  for (size_t first = 0; first < findings.size() && trials < most_trials; ++first) {
    if (first >= seeds) break;
    if (grouped[first]) continue;
    int at = findings[first].line;
    std::vector<Mend> mends;
    for (int line = std::max(1, at - kLinesAbove); line <= std::min(last_line, at + kLinesBelow);
         ++line)
      mends_at(loaded, lines, line, mends);
    mends = without_repeats(std::move(mends));
    std::optional<Mend> best;
    Trial best_trial;
    for (const Mend& mend : mends) {
      if (trials++ >= most_trials) break;
      Trial trial = try_mend(loaded, lines, as_made, mend, check);
      bool explains_first =
          std::find(trial.explained.begin(), trial.explained.end(), first) != trial.explained.end();
      if (trial.brings_new || !explains_first) continue;
      // The mend that explains most; of equals, the likelier kind of mistake.
      bool better =
          !best || trial.explained.size() > best_trial.explained.size() ||
          (trial.explained.size() == best_trial.explained.size() && mend.cause < best->cause);
      if (better) best = mend, best_trial = trial;
    }
    if (!best) continue;
    int following = 0;
    for (size_t i : best_trial.explained) {
      grouped[i] = true;
      if (findings[i].line == best->line && !findings[i].caused_by)
        dropped[i] = true;  // the cause says it
      else
        ++following;
    }
    causes.push_back(cause_finding(loaded, lines, *best, following));
    for (size_t i : best_trial.explained) {
      if (dropped[i]) continue;
      findings[i].caused_by = best->line;
      findings[i].severity = Severity::Note;
      findings[i].hint.clear();
    }
  }
  std::vector<Diagnostic> out = std::move(causes);
  for (size_t i = 0; i < findings.size(); ++i)
    if (!dropped[i]) out.push_back(std::move(findings[i]));
  sort_by_line(out);
  return out;
}

}  // namespace mirdlek
