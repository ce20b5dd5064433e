/*
 * Writes one row for each line of a knowledge base, with the role the loader gave it or the reason
 * it was not read. for_each_row joins three sources: the lines read, those past a full table, and
 * those after a Ctrl-Z. explain_kb walks them twice, first to size the number column, then to
 * write. The sample walk keeps state between rows, so it is used in the second pass only and must
 * get the lines in order.
 */
#include "explain.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "kb/display.h"
#include "kb/numbering.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// Wide enough for "response 11 (dropped) of topic 800".
constexpr size_t kRoleWidth = 40;

std::string slot_role(std::string name, int slot, int capacity) {
  // Slots count from zero, so a slot equal to the capacity is the first one dropped.
  if (slot >= capacity) name += " (dropped)";
  return name;
}

std::string of_topic(int topic) {
  return " of " + topic_number_name(topic);
}

std::string padded(std::string text, size_t width) {
  // A text that fills the width or exceeds it still gets one space, so the bar never touches it.
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

// The lines after a Ctrl-Z, which ends the file for the loader: the rest of
// the line it stands on, then every line after it.
void for_each_line_after_ctrl_z(std::string_view bytes,
                                const std::function<void(const KbLine&)>& visit) {
  size_t at = bytes.find('\x1a');
  if (at == std::string_view::npos) return;
  int number = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + at, '\n'));
  std::string_view rest = bytes.substr(at + 1);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    // The Comment role only fills the field; explain_kb names these rows by their Reading instead.
    if (!text.empty() || end != std::string_view::npos)
      visit(KbLine{number, LineRole::Comment, -1, -1, text});
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    ++number;
  }
}

enum class Reading { Read, TableFull, AfterCtrlZ };

// Every line of the explanation in file order: those the loader read, then
// those it never read. The unread ones are read again at each call, so none
// of them is held in memory.
void for_each_row(const LoadedKb& loaded,
                  const std::function<void(const KbLine&, Reading)>& visit) {
  for (const KbLine& line : loaded.lines) visit(line, Reading::Read);
  for_each_unread_line(loaded, [&visit](const KbLine& line) { visit(line, Reading::TableFull); });
  for_each_line_after_ctrl_z(loaded.bytes,
                             [&visit](const KbLine& line) { visit(line, Reading::AfterCtrlZ); });
}

}  // namespace

std::string describe_line(const KbLine& line) {
  // Without a default label, a compiler that warns of unhandled enumerators can point out a role
  // added later.
  switch (line.role) {
    case LineRole::Comment:
      return "comment";
    case LineRole::GreetingCount:
      return "greeting count";
    case LineRole::Greeting:
      return slot_role(greeting_name(line.slot), line.slot, kGreetingCapacity);
    case LineRole::GreetingComment:
      return "comment, " + greeting_name(line.slot) + " absent";
    case LineRole::NoMatchHeader:
      return "no-match header";
    case LineRole::NoMatchCount:
      return "no-match count";
    case LineRole::NoMatch:
      return slot_role(nomatch_name(line.slot), line.slot, kNoMatchCapacity);
    case LineRole::NoMatchComment:
      return "comment, " + nomatch_name(line.slot) + " kept";
    case LineRole::Context:
      return "context of " + topic_number_name(line.topic) + (line.text.empty() ? " (none)" : "");
    case LineRole::Keyword:
      return "keyword" + of_topic(line.topic);
    case LineRole::Alias:
      return slot_role(alias_name(line.slot), line.slot, kAliasCapacity) + of_topic(line.topic);
    case LineRole::Attribute:
      return "ignored attribute" + of_topic(line.topic);
    case LineRole::ResponseCount:
      return "response count" + of_topic(line.topic);
    case LineRole::Response:
      return slot_role(response_name(line.slot), line.slot, kResponseCapacity) +
             of_topic(line.topic);
    case LineRole::ResponseComment:
      return "comment, " + response_name(line.slot) + " absent";
  }
  return "";
}

void explain_kb(const LoadedKb& loaded, std::ostream& out) {
  // Starts at 1 so that a knowledge base without rows still has a valid width.
  int last_number = 1;
  for_each_row(loaded,
               [&last_number](const KbLine& line, Reading) { last_number = line.line_number; });
  const size_t number_width = std::to_string(last_number).size();

  // The rows come in file order, the lines the loader read first.
  SampleQuestionWalk samples;
  // Unread lines return before samples.next, so the walk sees only what the loader read, each line
  // once. A sample question takes precedence over the plain role.
  auto role_of = [&samples](const KbLine& line, Reading reading) {
    if (reading == Reading::TableFull) return std::string("not read: table full");
    if (reading == Reading::AfterCtrlZ) return std::string("not read: after Ctrl-Z");
    if (std::optional<SampleQuestion> sample = samples.next(line))
      return "sample question of " + topic_number_name(sample->topic);
    return describe_line(line);
  };
  // One string serves all rows, so its storage can be reused.
  std::string row;
  for_each_row(loaded, [&](const KbLine& line, Reading reading) {
    std::string number = std::to_string(line.line_number);
    row.assign(number_width - std::min(number_width, number.size()), ' ');
    row += number + ": ";
    row += padded(role_of(line, reading), kRoleWidth) + "|";
    // An empty line ends at the bar, without a trailing space.
    if (!line.text.empty()) {
      row += ' ';
      row += escape_text(line.text);
    }
    row += '\n';
    out << row;
  });
}

std::string explain_kb(const LoadedKb& loaded) {
  // Unlike the stream version, this holds the whole explanation in memory.
  std::ostringstream out;
  explain_kb(loaded, out);
  return out.str();
}

}  // namespace mirdlek
