#include "check/check_counts.h"

#include "check/check_support.h"
#include "kb/display.h"

namespace mirdlek {

namespace {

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
    if (count < 0) {
      warning(out, line.line_number,
              "count " + std::to_string(count) +
                  " is negative and announces no lines; the lines after it start the next record",
              "write the number of lines that follow, 0 or more");
      continue;
    }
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

}  // namespace

std::vector<Diagnostic> count_findings(const LoadedKb& loaded) {
  Findings out;
  check_count_lines(loaded, out);
  check_alias_room(loaded, out);
  check_counted_comments(loaded, out);
  check_swallowed_separators(loaded, out);
  check_swallowed_context(loaded, out);
  return out;
}

}  // namespace mirdlek
