/*
 * Turns raw keys into a line, the line into a normalised question, and that into the capitals used
 * for the phrase search.
 */
#include "question.h"

#include "conversation/state.h"
#include "input/normalise.h"

namespace mirdlek {

namespace {

char to_capital(char c) {
  // Leaves bytes outside a to z alone, whatever the locale.
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string typed_line(std::string_view keys) {
  std::string line;
  for (char c : keys) {
    // Where char is signed, bytes from 128 up would otherwise be negative and be dropped as
    // control codes.
    auto code = static_cast<unsigned char>(c);
    if (code < 32) continue;
    if (line.size() == static_cast<size_t>(kQuestionLimit)) break;
    line += c;
  }
  return line;
}

bool is_farewell_word(std::string_view line) {
  std::string capitals = search_text_of(line);
  // Compares the whole line, so the blank added by prepared_question would prevent a match.
  return capitals == "BYE" || capitals == "QUIT" || capitals == "EXIT";
}

std::string prepared_question(std::string_view line) {
  std::string question(line);
  normalise_question(question);
  question += ' ';
  return question;
}

std::string search_text_of(std::string_view question) {
  std::string search(question);
  for (char& c : search) c = to_capital(c);
  return search;
}

}  // namespace mirdlek
