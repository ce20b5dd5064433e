#include "check_tokens.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "check_support.h"
#include "console/ascii.h"
#include "display.h"
#include "edit_distance.h"

namespace mirdlek {

namespace {

struct TokenSpelling {
  const char* word;       // in capitals, for the comparison
  const char* spellings;  // the forms that are tokens
};

// Words that are tokens only in some letter cases. *LF*, *BYE* and *DELAY*
// act in any case and so are missing here.
constexpr TokenSpelling kTokenSpellings[] = {
    {"KEYWORD", "*keyword*, *KEYWORD* or *Keyword*"},
    {"ROS", "*ROS* or *ros*"},
    {"REST", "*rest* or *REST*"},
    {"TIME", "*TIME*"},
    {"NEXT", "*next*"},
    {"USER", "*USER* or *user*"},
    {"LAST", "*LAST*"},
    {"TIMEOFDAY", "*TIMEOFDAY* or *timeofday*"},
};

constexpr const char* kTokens[] = {"*keyword*", "*KEYWORD*", "*Keyword*",   "*ROS*",      "*ros*",
                                   "*rest*",    "*REST*",    "*TIME*",      "*next*",     "*USER*",
                                   "*user*",    "*LAST*",    "*TIMEOFDAY*", "*timeofday*"};

const TokenSpelling* miscased_token(std::string_view candidate) {
  if (std::find(std::begin(kTokens), std::end(kTokens), candidate) != std::end(kTokens))
    return nullptr;
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  for (const TokenSpelling& token : kTokenSpellings)
    if (word == token.word) return &token;
  return nullptr;
}

// The token that a word between asterisks is a slip of the keys away from,
// or null. A long token may be two edits away; a short one only by two
// letters swapped, since *TEXT* or *ROSE* are as likely meant as written.
const char* misspelt_token(std::string_view candidate) {
  static constexpr const char* kAnyCase[] = {"*LF*", "*BYE*", "*DELAY*"};
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  auto near = [&word](const char* token) {
    std::string name = in_capitals(std::string_view(token).substr(1, std::strlen(token) - 2));
    size_t distance = edit_distance(word, name);
    if (distance == 0) return false;
    if (name.size() >= 5) return distance <= 2;
    std::string sorted_word = word, sorted_name = name;
    std::sort(sorted_word.begin(), sorted_word.end());
    std::sort(sorted_name.begin(), sorted_name.end());
    return distance == 1 && sorted_word == sorted_name;
  };
  // Of the near tokens, the one closest in letter case too.
  const char* best = nullptr;
  size_t best_distance = 0;
  auto consider = [&](const char* token) {
    if (!near(token)) return;
    size_t distance = edit_distance(candidate, token);
    if (!best || distance < best_distance) best = token, best_distance = distance;
  };
  for (const char* token : kTokens) consider(token);
  for (const char* token : kAnyCase) consider(token);
  return best;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::vector<Diagnostic> token_findings(const LoadedKb& loaded) {
  Findings out;
  for (const KbLine& line : loaded.lines) {
    if (!is_counted_text(line.role)) continue;
    std::string_view text = line.text;
    for (size_t open = text.find('*'); open != std::string_view::npos;
         open = text.find('*', open + 1)) {
      size_t close = open + 1;
      while (close < text.size() && is_letter(text[close])) ++close;
      if (close == open + 1 || close >= text.size() || text[close] != '*') continue;
      std::string_view candidate = text.substr(open, close - open + 1);
      if (const TokenSpelling* token = miscased_token(candidate))
        warning(out, line.line_number,
                quoted(candidate) + " is not a token in this letter case and is shown as typed",
                std::string("the token is written ") + token->spellings);
      else if (const char* meant = misspelt_token(candidate))
        warning(out, line.line_number, quoted(candidate) + " is not a token and is shown as typed",
                std::string("did you mean ") + meant + "?");
      open = close - 1;  // the closing asterisk may open the next token
    }
  }
  return out;
}

}  // namespace mirdlek
