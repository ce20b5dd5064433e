// Reply expansion on arbitrary templates, with the conversation's texts as
// the program can meet them. The input holds, separated by zero bytes, the
// template, the typed line, the matched phrase's place and length in the
// question, and the previous reply; a part left out is empty.
//
// The question is a normalised question with its blank, so it never holds a
// token; the matched phrase is a stretch of it; the previous reply is an
// expansion's size. Whatever the template holds, the expansion must return
// with a reply that fits the reply buffer, and its side effects must stay
// the ones it is allowed: the phrase only ever turned to capitals, the
// question only ever shortened.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/ascii.h"
#include "conversation/progress.h"
#include "input/line_editor.h"
#include "input/normalise.h"
#include "knowledge/tables.h"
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

std::string question_from(std::string line) {
  if (line.size() > static_cast<size_t>(mirdlek::kQuestionLimit))
    line.resize(mirdlek::kQuestionLimit);
  mirdlek::normalise_question(line);
  return line + " ";
}

std::string phrase_from(std::string_view place, const std::string& question) {
  if (place.size() < 2) return {};
  size_t at = static_cast<unsigned char>(place[0]) % question.size();
  return question.substr(at, static_cast<unsigned char>(place[1]) % 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A template as long as a knowledge-base line: one full of "*LAST*" grows
  // far past the reply buffer.
  if (size > 2000) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string template_text = next_part(input, mirdlek::kMaxStoredText + 1);
  std::string question = question_from(next_part(input, mirdlek::kLineCapacity));
  std::string keyword = phrase_from(next_part(input, 3), question);
  std::string previous = next_part(input, mirdlek::kReplyCapacity);

  mirdlek::TemplateTexts texts{question, keyword, mirdlek::ClockTime{9, 5, 0, 0}};
  mirdlek::Expansion result = mirdlek::expand_template(template_text, texts, previous, [] {
    return mirdlek::LocalTime{mirdlek::Date{2024, 3, 7}, mirdlek::ClockTime{9, 6, 0, 0}};
  });

  check(result.reply_text.size() <= mirdlek::kReplyCapacity - 1);
  check(result.reply_text.find('\0') == std::string::npos);
  check(result.texts.matched_keyword == keyword ||
        result.texts.matched_keyword == mirdlek::in_capitals(keyword));
  check(question.starts_with(result.texts.question_text));
  return 0;
}
