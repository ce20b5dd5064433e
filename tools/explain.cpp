#include "explain.h"

#include <algorithm>

#include "display.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// Wide enough for "response slot 10 (dropped) of topic 799".
constexpr size_t kRoleWidth = 40;

std::string slot_role(const char* what, int slot, int capacity) {
  std::string role = std::string(what) + " slot " + std::to_string(slot);
  if (slot >= capacity) role += " (dropped)";
  return role;
}

std::string of_topic(int topic) {
  return " of topic " + std::to_string(topic);
}

std::string padded(std::string text, size_t width) {
  text.append(text.size() < width ? width - text.size() : 1, ' ');
  return text;
}

}  // namespace

std::string describe_line(const KbLine& line) {
  switch (line.role) {
    case LineRole::Comment:
      return "comment";
    case LineRole::GreetingCount:
      return "greeting count";
    case LineRole::Greeting:
      return slot_role("greeting", line.slot, kGreetingCapacity);
    case LineRole::GreetingComment:
      return "comment, greeting slot " + std::to_string(line.slot) + " absent";
    case LineRole::NoMatchHeader:
      return "no-match header";
    case LineRole::NoMatchCount:
      return "no-match count";
    case LineRole::NoMatch:
      return slot_role("no-match", line.slot, kNoMatchCapacity);
    case LineRole::NoMatchComment:
      return "comment, no-match slot " + std::to_string(line.slot) + " kept";
    case LineRole::Context:
      return "context of topic " + std::to_string(line.topic) +
             (line.text.empty() ? " (none)" : "");
    case LineRole::Keyword:
      return "keyword" + of_topic(line.topic);
    case LineRole::Alias:
      return slot_role("alias", line.slot, kAliasCapacity) + of_topic(line.topic);
    case LineRole::Attribute:
      return "ignored attribute" + of_topic(line.topic);
    case LineRole::ResponseCount:
      return "response count" + of_topic(line.topic);
    case LineRole::Response:
      return slot_role("response", line.slot, kResponseCapacity) + of_topic(line.topic);
    case LineRole::ResponseComment:
      return "comment, response slot " + std::to_string(line.slot) + " absent";
  }
  return "";
}

std::string explain_kb(const LoadedKb& loaded) {
  std::vector<SampleQuestion> samples = find_sample_questions(loaded);
  auto sample_at = [&samples](int line_number) {
    return std::find_if(samples.begin(), samples.end(),
                        [line_number](const SampleQuestion& s) { return s.line == line_number; });
  };
  int last_line = std::max(loaded.lines.empty() ? 0 : loaded.lines.back().line_number,
                           loaded.unread.empty() ? 0 : loaded.unread.back().line_number);
  size_t number_width = std::to_string(last_line).size();
  std::string out;
  auto emit = [&](int line_number, std::string role, std::string_view text) {
    std::string number = std::to_string(line_number);
    out += std::string(number_width - number.size(), ' ') + number + ": ";
    out += padded(std::move(role), kRoleWidth) + "|";
    if (!text.empty()) out += " " + escape_text(text);
    out += "\n";
  };
  for (const KbLine& line : loaded.lines) {
    auto sample = sample_at(line.line_number);
    std::string role = sample != samples.end()
                           ? "sample question of topic " + std::to_string(sample->topic)
                           : describe_line(line);
    emit(line.line_number, std::move(role), line.text);
  }
  for (const KbLine& line : loaded.unread)
    emit(line.line_number, "not read: table full", line.text);
  return out;
}

}  // namespace mirdlek
