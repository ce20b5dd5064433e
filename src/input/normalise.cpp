#include "input/normalise.h"

#include <string_view>

#include "console/ascii.h"

namespace mirdlek {

namespace {

// Marks that join the parts of a word: and/or, e-mail, don't.
bool is_joiner(unsigned char c) {
  return c == '\'' || c == '\\' || c == '/' || c == '-';
}

// What ends a stretch of dropped characters: a joiner other than the
// apostrophe cannot start a word, so it is dropped with the stretch.
bool is_run_ender(unsigned char c) {
  return is_letter_or_digit(static_cast<char>(c)) || c == '\'';
}

}  // namespace

void normalise_question(std::string& text) {
  // The line is a terminated text: anything after a zero byte is not part of it.
  std::string_view input(text.c_str());
  std::string result;
  result.reserve(input.size());
  size_t i = 0;
  while (i < input.size()) {
    auto c = static_cast<unsigned char>(input[i]);
    if (c == '`') c = '\'';
    ++i;
    if (is_letter_or_digit(static_cast<char>(c)) || is_joiner(c)) {
      result += static_cast<char>(c);
      continue;
    }
    result += ' ';
    while (i < input.size() && !is_run_ender(static_cast<unsigned char>(input[i]))) ++i;
  }
  text = std::move(result);
}

}  // namespace mirdlek
