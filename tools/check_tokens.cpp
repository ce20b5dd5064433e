#include "check_tokens.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check_support.h"
#include "console/ascii.h"
#include "display.h"
#include "edit_distance.h"
#include "knowledge/tokens.h"

namespace mirdlek {

namespace {

// A token's name between its asterisks, in capitals.
std::string name_of(std::string_view token) {
  return in_capitals(token.substr(1, token.size() - 2));
}

// The forms that are tokens for one name in capitals, for a token whose
// letter case must be exact: "*keyword*, *KEYWORD* or *Keyword*".
std::string spellings_of(const std::string& name) {
  std::vector<std::string_view> forms;
  for (const TokenInfo& token : kTokens)
    if (token.letter_case == TokenCase::Exact && name_of(token.text) == name)
      forms.push_back(token.text);
  std::string text;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) text += i + 1 == forms.size() ? " or " : ", ";
    text += forms[i];
  }
  return text;
}

// The forms that are tokens, when the word is a token's name in another
// letter case; empty when it is a token as written or no token at all.
// Tokens that act in any letter case are never miscased.
std::string miscased_token(std::string_view candidate) {
  for (const TokenInfo& token : kTokens)
    if (token.text == candidate) return {};
  std::string spellings = spellings_of(name_of(candidate));
  return spellings;
}

// The token that a word between asterisks is a slip of the keys away from,
// or none. A long token may be two edits away; a short one only by two
// letters swapped, since *TEXT* or *ROSE* are as likely meant as written.
std::optional<std::string_view> misspelt_token(std::string_view candidate) {
  std::string word = name_of(candidate);
  auto near = [&word](std::string_view token) {
    std::string name = name_of(token);
    size_t distance = edit_distance(word, name);
    if (distance == 0) return false;
    if (name.size() >= 5) return distance <= 2;
    std::string sorted_word = word, sorted_name = name;
    std::sort(sorted_word.begin(), sorted_word.end());
    std::sort(sorted_name.begin(), sorted_name.end());
    return distance == 1 && sorted_word == sorted_name;
  };
  // Of the near tokens, the one closest in letter case too.
  std::optional<std::string_view> best;
  size_t best_distance = 0;
  for (const TokenInfo& token : kTokens) {
    if (!near(token.text)) continue;
    size_t distance = edit_distance(candidate, token.text);
    if (!best || distance < best_distance) best = token.text, best_distance = distance;
  }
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
      if (std::string spellings = miscased_token(candidate); !spellings.empty())
        warning(out, line.line_number,
                quoted(candidate) + " is not a token in this letter case and is shown as typed",
                "the token is written " + spellings);
      else if (std::optional<std::string_view> meant = misspelt_token(candidate))
        warning(out, line.line_number, quoted(candidate) + " is not a token and is shown as typed",
                "did you mean " + std::string(*meant) + "?");
      open = close - 1;  // the closing asterisk may open the next token
    }
  }
  return out;
}

}  // namespace mirdlek
