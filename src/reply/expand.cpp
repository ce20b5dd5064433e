#include "reply/expand.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

namespace mirdlek {

namespace {

enum class Token {
  Keyword,
  KeywordCapitals,
  Ros,
  RosSmall,
  Rest,
  RestCapitals,
  KeywordTitle,
  Time,
  Next,
  User,
  UserSmall,
  Last
};

struct TokenText {
  Token token;
  std::string_view text;
};

// Every occurrence of one token is replaced before the next is looked for,
// so this order decides, for instance, that "*keyword*" still shows the
// phrase as typed although a "*KEYWORD*" stands before it.
constexpr std::array<TokenText, 12> kTokens = {{
    {Token::Keyword, "*keyword*"},
    {Token::KeywordCapitals, "*KEYWORD*"},
    {Token::Ros, "*ROS*"},
    {Token::RosSmall, "*ros*"},
    {Token::Rest, "*rest*"},
    {Token::RestCapitals, "*REST*"},
    {Token::KeywordTitle, "*Keyword*"},
    {Token::Time, "*TIME*"},
    {Token::Next, "*next*"},
    {Token::User, "*USER*"},
    {Token::UserSmall, "*user*"},
    {Token::Last, "*LAST*"},
}};

constexpr std::string_view kSentenceEnds = ".,!?;";
constexpr std::string_view kFormOfAddress = "my friend";

// The texts of the conversation are terminated texts: a zero byte ends them.
std::string_view as_text(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

char to_capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool is_word_character(char c) {
  return static_cast<unsigned char>(c) > 32;
}

// Where the phrase's first occurrence in the question ends; an empty phrase
// is found at the very start. None when the question does not hold it.
std::optional<size_t> end_of_phrase(const Conversation& state) {
  std::string_view question = as_text(state.question_text);
  std::string_view phrase = as_text(state.matched_keyword);
  size_t at = question.find(phrase);
  if (at == std::string_view::npos) return std::nullopt;
  return at + phrase.size();
}

// The question after the phrase, or the whole question without the phrase.
size_t start_of_rest(const Conversation& state) {
  return end_of_phrase(state).value_or(0);
}

std::string rest_of_question(const Conversation& state) {
  return std::string(as_text(state.question_text).substr(start_of_rest(state)));
}

// The rest of the question up to its first sentence end; the question
// itself is cut there, and stays cut for the tokens that follow.
std::string rest_of_sentence(Conversation& state) {
  state.question_text.resize(as_text(state.question_text).size());
  size_t start = start_of_rest(state);
  size_t end = state.question_text.find_first_of(kSentenceEnds, start);
  if (end != std::string::npos) state.question_text.resize(end);
  return state.question_text.substr(start);
}

// The word after the phrase, or the rest of the word the phrase ends in.
// Nothing when the question does not hold the phrase.
std::string next_word(const Conversation& state) {
  std::optional<size_t> from = end_of_phrase(state);
  if (!from) return {};
  std::string_view question = as_text(state.question_text);
  size_t start = *from;
  while (start < question.size() && !is_word_character(question[start])) ++start;
  size_t end = start;
  while (end < question.size() && is_word_character(question[end])) ++end;
  return std::string(question.substr(start, end - start));
}

std::string keyword_in_capitals(Conversation& state) {
  std::string& phrase = state.matched_keyword;
  std::transform(phrase.begin(), phrase.end(), phrase.begin(), to_capital);
  return std::string(as_text(phrase));
}

std::string keyword_with_capital_first(const Conversation& state) {
  std::string phrase(as_text(state.matched_keyword));
  if (!phrase.empty()) phrase[0] = to_capital(phrase[0]);
  return phrase;
}

std::string time_of_day(Conversation& state, Console& console) {
  state.clock_time = console.get_time();
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", state.clock_time.hour % 100,
                state.clock_time.minute % 100);
  return text;
}

std::string insertion_for(Token token, Conversation& state, Console& console) {
  switch (token) {
    case Token::Keyword:
      return std::string(as_text(state.matched_keyword));
    case Token::KeywordCapitals:
      return keyword_in_capitals(state);
    case Token::Ros:
    case Token::RosSmall:
      return rest_of_sentence(state);
    case Token::Rest:
    case Token::RestCapitals:
      return rest_of_question(state);
    case Token::KeywordTitle:
      return keyword_with_capital_first(state);
    case Token::Time:
      return time_of_day(state, console);
    case Token::Next:
      return next_word(state);
    case Token::User:
    case Token::UserSmall:
      return std::string(kFormOfAddress);
    case Token::Last:
      return std::string(as_text(state.previous_reply));
  }
  return {};
}

// Replaces every occurrence of one token, searching again after each
// replacement. The search restarts from the beginning, so that a token that
// a removal joins together from the text around it is replaced too; but it
// never goes back over an insertion that holds an asterisk, since such an
// insertion (a previous reply holding "*LAST*", say) could hold or help form
// the token again and again. Every replacement thus removes two asterisks
// from the part of the text still searched, and the loop ends.
void replace_every(const TokenText& token, std::string& text, Conversation& state,
                   Console& console) {
  size_t search_from = 0;
  for (;;) {
    size_t at = text.find(token.text, search_from);
    if (at == std::string::npos) return;
    std::string insertion = insertion_for(token.token, state, console);
    text.replace(at, token.text.size(), insertion);
    if (insertion.find('*') != std::string::npos) search_from = at + insertion.size();
  }
}

}  // namespace

void expand_template(Conversation& state, Console& console, std::string_view template_text) {
  // The expansion runs as if the buffers had no limit, so that every token
  // is replaced and every side effect happens; only the finished reply is
  // held to what the reply buffer takes.
  std::string text(as_text(template_text));
  for (const TokenText& token : kTokens) replace_every(token, text, state, console);
  if (text.size() > kReplyCapacity - 1) text.resize(kReplyCapacity - 1);
  state.reply_text = std::move(text);
}

}  // namespace mirdlek
