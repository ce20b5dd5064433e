// Reply expansion on arbitrary texts. The input holds, separated by zero
// bytes (which no terminated text can hold), the template, the question,
// the matched phrase and the previous reply; a part left out is empty.
//
// Whatever they hold, the expansion must return with a reply that fits the
// reply buffer, and its side effects must stay the ones it is allowed: the
// phrase only ever turned to capitals, the question only ever shortened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/memory_backend.h"
#include "conversation/state.h"
#include "reply/expand.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The next part, cut to what its buffer can hold.
std::string next_part(std::string_view& input, size_t capacity) {
  size_t end = input.find('\0');
  std::string_view part = input.substr(0, end);
  input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
  return std::string(part.substr(0, capacity - 1));
}

std::string in_capitals(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every text as long as its buffer allows: a template of a whole
  // knowledge-base line full of "*LAST*" grows far past the reply buffer.
  if (size > 4000) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string template_text = next_part(input, mirdlek::kMaxStoredText + 1);
  std::string question = next_part(input, mirdlek::kQuestionCapacity);
  std::string keyword = next_part(input, mirdlek::kMatchedKeywordCapacity);
  std::string previous = next_part(input, mirdlek::kPreviousReplyCapacity);

  mirdlek::MemoryBackend backend;
  mirdlek::Console console(backend);
  mirdlek::Conversation state;
  state.question_text = question;
  state.matched_keyword = keyword;
  state.previous_reply = previous;

  mirdlek::expand_template(state, console, template_text);

  check(state.reply_text.size() <= mirdlek::kReplyCapacity - 1);
  check(state.reply_text.find('\0') == std::string::npos);
  check(state.matched_keyword == keyword || state.matched_keyword == in_capitals(keyword));
  check(question.starts_with(state.question_text));
  check(state.previous_reply == previous);
  return 0;
}
