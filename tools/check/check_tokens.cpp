#include "check/check_tokens.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "check/check_phrases.h"
#include "check/check_support.h"
#include "check/edit_distance.h"
#include "console/ascii.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "knowledge/tokens.h"
#include "reply/expand.h"

namespace mirdlek {

namespace {

// A token's name: its text without the asterisks, in capitals.
std::string name_of(const TokenInfo& token) {
  return in_capitals(token.text.substr(1, token.text.size() - 2));
}

// Whether the word between asterisks is a token: in any letter case for
// the tokens that act so, else exactly as the table writes it.
const TokenInfo* token_written(std::string_view candidate) {
  for (const TokenInfo& token : kTokens) {
    if (candidate.size() == token.text.size() && starts_with_token(candidate, token)) return &token;
  }
  return nullptr;
}

// Every form in which a token of this name acts: "*keyword*, *KEYWORD* or
// *Keyword*".
std::string spellings_of(std::string_view name) {
  std::vector<std::string_view> forms;
  for (const TokenInfo& token : kTokens)
    if (name_of(token) == name) forms.push_back(token.text);
  std::string text;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (i > 0) text += i + 1 == forms.size() ? " or " : ", ";
    text += forms[i];
  }
  return text;
}

bool is_token_name(std::string_view word) {
  // Asked of every word of every reply: the names are made once.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const TokenInfo& token : kTokens) all.push_back(name_of(token));
    return all;
  }();
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return equal_folding_case(word, name); });
}

// Words that authors write for the user's name, which no token gives.
constexpr std::string_view kNameWords[] = {"NAME", "USERNAME", "YOURNAME"};

// The token that a word between asterisks is a slip of the keys away from,
// or null. A long token may be two edits away; a short one only by two
// letters swapped, or, from four letters on, by one left out (*USR*), since
// *TEXT* or *ROSE* are as likely meant as written. A word that holds a
// token's name of four letters or more is near it too.
constexpr size_t kShortestClipped = 4;

const TokenInfo* misspelt_token(std::string_view candidate) {
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  auto near = [&word](const TokenInfo& token) {
    std::string name = name_of(token);
    size_t distance = edit_distance(word, name);
    if (distance == 0) return false;
    if (name.size() >= 4 && word.size() >= name.size() + 3 && word.find(name) != std::string::npos)
      return true;
    if (name.size() >= 5) return distance <= 2;
    if (name.size() >= kShortestClipped && distance == 1 && word.size() + 1 == name.size())
      return true;
    std::string sorted_word = word, sorted_name = name;
    std::sort(sorted_word.begin(), sorted_word.end());
    std::sort(sorted_name.begin(), sorted_name.end());
    return distance == 1 && sorted_word == sorted_name;
  };
  // Of the near tokens, the one closest in letter case too.
  const TokenInfo* best = nullptr;
  size_t best_distance = 0;
  for (const TokenInfo& token : kTokens) {
    if (!near(token)) continue;
    size_t distance = edit_distance(candidate, token.text);
    if (!best || distance < best_distance) best = &token, best_distance = distance;
  }
  return best;
}

// A word between asterisks that is no token but looks meant as one.
void check_asterisk_word(const KbLine& line, std::string_view candidate, Findings& out) {
  if (token_written(candidate)) return;
  std::string word = in_capitals(candidate.substr(1, candidate.size() - 2));
  if (is_token_name(word)) {
    warning(out, line.line_number,
            quoted(candidate) + " is not a token in this letter case and is shown as typed",
            "the token is written " + spellings_of(word));
  } else if (std::find(std::begin(kNameWords), std::end(kNameWords), word) !=
             std::end(kNameWords)) {
    warning(out, line.line_number, quoted(candidate) + " is not a token and is shown as typed",
            "no token gives the user's name; *USER* gives \"my friend\"");
  } else if (const TokenInfo* meant = misspelt_token(candidate)) {
    warning(out, line.line_number, quoted(candidate) + " is not a token and is shown as typed",
            "did you mean " + std::string(meant->text) + "?");
  }
}

// A token's name with an asterisk on one side only, a blank before its
// closing asterisk, or asterisks doubled round it.
void check_broken_token(const KbLine& line, size_t begin, size_t end, Findings& out) {
  std::string_view text = line.text;
  std::string_view word = text.substr(begin, end - begin);
  if (!is_token_name(word)) return;
  bool open = begin > 0 && text[begin - 1] == '*';
  bool close = end < text.size() && text[end] == '*';
  std::string name = "*" + std::string(word) + "*";
  if (open && close) {
    // An asterisk beside the token's own that opens or closes no other word.
    bool doubled_before =
        begin > 1 && text[begin - 2] == '*' && (begin < 3 || !is_letter(text[begin - 3]));
    bool doubled_after = end + 1 < text.size() && text[end + 1] == '*' &&
                         (end + 2 >= text.size() || !is_letter(text[end + 2]));
    bool doubled = doubled_before || doubled_after;
    if (doubled)
      warning(out, line.line_number,
              "the asterisks doubled round " + quoted(name) + " are shown as typed",
              "write the token with one asterisk on each side");
    return;
  }
  if (open) {
    size_t after = text.find_first_not_of(' ', end);
    if (after != std::string_view::npos && after > end && text[after] == '*') {
      warning(out, line.line_number,
              quoted(text.substr(begin - 1, after - begin + 2)) +
                  " has a blank before its closing asterisk and is shown as typed",
              "write " + name + " without the blank");
      return;
    }
    warning(out, line.line_number,
            quoted(text.substr(begin - 1, end - begin + 1)) +
                " lacks its closing asterisk and is shown as typed",
            "write " + name);
  } else if (close && word.size() > 1) {
    warning(out, line.line_number,
            quoted(text.substr(begin, end - begin + 1)) +
                " lacks its opening asterisk and is shown as typed",
            "write " + name);
  }
}

void check_token_spelling(const KbLine& line, Findings& out) {
  std::string_view text = line.text;
  for (size_t begin = 0; begin < text.size();) {
    if (!is_letter(text[begin])) {
      ++begin;
      continue;
    }
    size_t end = begin;
    while (end < text.size() && is_letter(text[end])) ++end;
    bool between = begin > 0 && text[begin - 1] == '*' && end < text.size() && text[end] == '*';
    if (between) check_asterisk_word(line, text.substr(begin - 1, end - begin + 2), out);
    check_broken_token(line, begin, end, out);
    begin = end;
  }
}

// Whether the text holds a token that inserts words of the question: the
// phrase, the rest of the question or of its sentence, or the next word.
bool inserts_question_words(std::string_view text) {
  if (text.find('*') == std::string_view::npos) return false;
  for (TokenId id :
       {TokenId::Keyword, TokenId::KeywordCapitals, TokenId::KeywordTitle, TokenId::Rest,
        TokenId::RestCapitals, TokenId::Ros, TokenId::RosSmall, TokenId::Next})
    if (text.find(token_text(id)) != std::string_view::npos) return true;
  return false;
}

// Marks round each reply token, so that the place of its insertion can be
// found in the expanded reply; none of them is a byte a template holds.
constexpr char kOpenMark = '\x01';
constexpr char kCloseMark = '\x02';

// What a word of a question is made of after normalisation: letters,
// digits and the apostrophe.
bool is_letter_digit_or_apostrophe(char c) {
  return is_letter_or_digit(c) || c == '\'';
}

std::string marked_template(std::string_view text) {
  std::string out(text);
  for (const TokenInfo& token : kTokens) {
    if (token.phase != TokenPhase::Reply) continue;
    for (size_t at = out.find(token.text); at != std::string::npos;
         at = out.find(token.text, at + token.text.size() + 2)) {
      out.insert(at + token.text.size(), 1, kCloseMark);
      out.insert(at, 1, kOpenMark);
    }
  }
  return out;
}

// What an insertion does to the blanks round it: two blanks in a row, or
// words run together. Empty when it leaves them as they should be.
std::string blank_trouble(std::string_view expanded) {
  std::string plain;
  for (char c : expanded)
    if (c != kOpenMark && c != kCloseMark) plain += c;
  for (size_t open = expanded.find(kOpenMark); open != std::string_view::npos;
       open = expanded.find(kOpenMark, open + 1)) {
    size_t close = expanded.find(kCloseMark, open);
    if (close == std::string_view::npos) break;
    std::string_view inserted = expanded.substr(open + 1, close - open - 1);
    if (inserted.empty()) continue;
    char before = open > 0 ? expanded[open - 1] : ' ';
    char after = close + 1 < expanded.size() ? expanded[close + 1] : ' ';
    bool doubled = (before == ' ' && inserted.front() == ' ') ||
                   (after == ' ' && inserted.back() == ' ' && close + 1 < expanded.size());
    bool joined =
        (open > 0 && is_letter_digit_or_apostrophe(before) &&
         is_letter_digit_or_apostrophe(inserted.front())) ||
        (is_letter_digit_or_apostrophe(after) && is_letter_digit_or_apostrophe(inserted.back()));
    if (doubled) return "gives two blanks in a row: " + quoted(plain);
    if (joined) return "runs words together: " + quoted(plain);
  }
  return "";
}

// Which ends of a phrase hold a blank: 1 the start, 2 the end.
int blank_ends(std::string_view phrase) {
  return (phrase.starts_with(' ') ? 1 : 0) | (phrase.ends_with(' ') ? 2 : 0);
}

// The reply as the program would give it for this question and phrase.
std::string expanded_marked(std::string_view text, std::string question, std::string phrase) {
  return expand_for_check(marked_template(text), std::move(question), std::move(phrase), "")
      .reply_text;
}

// A response is tried with each phrase of its topic found at the start of
// a question that goes on with a word; a no-match reply with a question
// that no phrase was found in.
void check_blanks_round_tokens(const LoadedKb& loaded, const KbLine& line, Findings& out) {
  const std::string* stored = reply_template(loaded, line);
  if (!stored || !inserts_question_words(*stored)) return;
  const std::string& text = *stored;
  if (line.role == LineRole::NoMatch) {
    std::string trouble = blank_trouble(expanded_marked(text, "blah ", ""));
    if (!trouble.empty())
      warning(out, line.line_number,
              "a token of this no-match reply " + trouble + " when the question is \"blah\"",
              "the question in a no-match reply has no blank before it; write one in the reply");
    return;
  }
  if (line.role != LineRole::Response || line.topic < 0 || line.topic >= loaded.kb.topic_count)
    return;
  // The first phrase whose blanks come out wrong; then, of the phrases
  // with blanks at other ends, one whose blanks come out right, if any.
  std::vector<std::string_view> phrases = findable_phrases(loaded.kb.topics[line.topic]);
  auto question_for = [](std::string_view phrase) {
    std::string typed = in_small_letters(phrase);
    return typed + (typed.empty() || typed.back() != ' ' ? " " : "") + "blah ";
  };
  auto trouble_with = [&](std::string_view phrase) {
    return blank_trouble(expanded_marked(text, question_for(phrase), in_small_letters(phrase)));
  };
  struct Tried {
    std::string_view phrase;
    std::string question;
    std::string trouble;
  };
  std::optional<Tried> troubled;
  for (std::string_view phrase : phrases) {
    std::string trouble = trouble_with(phrase);
    if (trouble.empty()) continue;
    troubled = Tried{phrase, question_for(phrase), trouble};
    break;
  }
  if (!troubled) return;
  // Phrases that begin or end otherwise bring their blanks otherwise: a
  // reply written for one of them cannot suit the other.
  auto fine = std::find_if(phrases.begin(), phrases.end(), [&](std::string_view phrase) {
    return blank_ends(phrase) != blank_ends(troubled->phrase) && trouble_with(phrase).empty();
  });
  if (fine != phrases.end()) {
    warning(out, line.line_number,
            "a token of this response " + troubled->trouble + " when the phrase " +
                quoted(troubled->phrase) + " is found in " + quoted(troubled->question) +
                ", but not with " + quoted(*fine) +
                ": phrases with blanks at different ends cannot share this reply as written",
            "give every phrase of the topic the same blanks at its ends, or put those that "
            "differ in a topic of their own with a reply written for them");
    return;
  }
  warning(out, line.line_number,
          "a token of this response " + troubled->trouble + " when the phrase " +
              quoted(troubled->phrase) + " is found in " + quoted(troubled->question),
          "a phrase's own blanks come with *keyword* and before *rest*; write no second "
          "blank beside the token, and one where the phrase has none");
}

}  // namespace

std::vector<Diagnostic> token_findings(const LoadedKb& loaded) {
  Findings out;
  for (const KbLine& line : loaded.lines) {
    if (!is_counted_text(line.role)) continue;
    check_token_spelling(line, out);
    check_blanks_round_tokens(loaded, line, out);
  }
  return out;
}

}  // namespace mirdlek
