/*
 * Reports where a knowledge base file is not read the way its author wrote it. Four checks run in
 * turn over one const LoadedKb and add to a shared list, each without looking at what the others
 * found. The findings therefore come grouped by check, not sorted by line.
 */
#include "check/check_bytes.h"

#include <algorithm>

#include "check/check_support.h"

namespace mirdlek {

namespace {

// A line read in pieces shows up as neighbouring entries with the same line number. For numbers 4,
// 5, 5, 5 the second 5 is reported, and `reported` keeps the third quiet.
void check_split_lines(const LoadedKb& loaded, Findings& out) {
  int reported = 0;
  int previous = 0;  // the line number of the line before; lines count from 1
  auto visit = [&](const KbLine& line) {
    if (previous == line.line_number && line.line_number != reported) {
      error(out, line.line_number,
            "line is " + std::to_string(kKbLineLimit) +
                " characters or longer and is read as more than one line",
            "split it: a line holds at most " + std::to_string(kKbLineLimit - 1) + " characters");
      reported = line.line_number;
    }
    previous = line.line_number;
  };
  // Both loops share `previous`, so the unread lines must come second, in file order.
  for (const KbLine& line : loaded.lines) visit(line);
  for_each_unread_line(loaded, visit);
}

bool is_line_space(char c) {
  return c == '\r' || c == '\n' || c == '\x1a' || is_blank(c);
}

void check_ctrl_z(const LoadedKb& loaded, Findings& out) {
  std::string_view bytes = loaded.bytes;
  size_t at = bytes.find('\x1a');
  if (at == std::string_view::npos) return;
  std::string_view after = bytes.substr(at + 1);
  // Also true when nothing follows, so a Ctrl-Z that closes the file gives no finding.
  if (std::all_of(after.begin(), after.end(), is_line_space)) return;
  error(out, line_of_offset(bytes, at),
        "a Ctrl-Z byte ends the file here; nothing after it is read", "remove the Ctrl-Z");
}

void check_past_capacity(const LoadedKb& loaded, Findings& out) {
  if (!loaded.unread) return;
  error(out, loaded.unread->first_line,
        "the topic table is full after " + std::to_string(kTopicCapacity) +
            " topics; this line and all after it are never read",
        "the program holds at most " + std::to_string(kTopicCapacity) + " topics");
}

void check_cut_short_topic(const LoadedKb& loaded, Findings& out) {
  int cut = loaded.kb.topic_count;
  // An entry at index topic_count is a topic begun but not loaded; with a full table it is left to
  // check_past_capacity.
  if (cut >= kTopicCapacity || static_cast<int>(loaded.topics.size()) <= cut) return;
  const TopicLines& lines = loaded.topics[cut];
  std::string what = lines.keyword_line ? "topic " + topic_name(loaded, cut) : "a topic";
  // A keyword line of 0 means the file ended before the keyword.
  error(out, lines.keyword_line ? lines.keyword_line : lines.context_line,
        "the file ends inside " + what + ", which is therefore not loaded",
        lines.count_line ? "its response count announces more lines than follow"
                         : "the file ends before the topic's response count line");
}

}  // namespace

std::vector<Diagnostic> byte_findings(const LoadedKb& loaded) {
  Findings out;
  check_ctrl_z(loaded, out);
  check_split_lines(loaded, out);
  check_cut_short_topic(loaded, out);
  check_past_capacity(loaded, out);
  return out;
}

}  // namespace mirdlek
