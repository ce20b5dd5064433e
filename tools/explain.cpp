#include "explain.h"

#include <algorithm>

#include "display.h"
#include "numbering.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// Wide enough for "response 11 (dropped) of topic 800".
constexpr size_t kRoleWidth = 40;

std::string slot_role(std::string name, int slot, int capacity) {
  if (slot >= capacity) name += " (dropped)";
  return name;
}

std::string of_topic(int topic) {
  return " of " + topic_number_name(topic);
}

std::string padded(std::string text, size_t width) {
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

// The lines after a Ctrl-Z, which ends the file for the loader: the rest of
// the line it stands on, then every line after it.
std::vector<KbLine> lines_after_ctrl_z(std::string_view bytes) {
  std::vector<KbLine> lines;
  size_t at = bytes.find('\x1a');
  if (at == std::string_view::npos) return lines;
  int number = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + at, '\n'));
  std::string_view rest = bytes.substr(at + 1);
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    if (!text.empty() || end != std::string_view::npos)
      lines.push_back(KbLine{number, LineRole::Comment, -1, -1, std::string(text)});
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
    ++number;
  }
  return lines;
}

}  // namespace

std::string describe_line(const KbLine& line) {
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

std::string explain_kb(const LoadedKb& loaded) {
  struct Row {
    int line_number;
    std::string role;
    std::string_view text;
  };
  std::vector<SampleQuestion> samples = find_sample_questions(loaded);
  auto role_of = [&samples](const KbLine& line) {
    for (const SampleQuestion& sample : samples)
      if (sample.line == line.line_number)
        return "sample question of " + topic_number_name(sample.topic);
    return describe_line(line);
  };
  std::vector<KbLine> after_ctrl_z = lines_after_ctrl_z(loaded.bytes);
  std::vector<Row> rows;
  for (const KbLine& line : loaded.lines)
    rows.push_back({line.line_number, role_of(line), line.text});
  for (const KbLine& line : loaded.unread)
    rows.push_back({line.line_number, "not read: table full", line.text});
  for (const KbLine& line : after_ctrl_z)
    rows.push_back({line.line_number, "not read: after Ctrl-Z", line.text});

  size_t number_width = rows.empty() ? 1 : std::to_string(rows.back().line_number).size();
  std::string out;
  for (const Row& row : rows) {
    std::string number = std::to_string(row.line_number);
    out += std::string(number_width - number.size(), ' ') + number + ": ";
    out += padded(row.role, kRoleWidth) + "|";
    if (!row.text.empty()) {
      out += ' ';
      out += escape_text(row.text);
    }
    out += "\n";
  }
  return out;
}

}  // namespace mirdlek
