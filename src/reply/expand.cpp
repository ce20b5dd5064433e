#include "reply/expand.h"

#include <cstdio>
#include <optional>
#include <string>

#include "console/ascii.h"
#include "knowledge/tokens.h"

namespace mirdlek {

namespace {

// The state one expansion works on.
struct Work {
  TemplateTexts texts;
  std::string_view previous_reply;
  const ClockReading& read_clock;
};

constexpr std::string_view kSentenceEnds = ".,!?;";
constexpr std::string_view kFormOfAddress = "my friend";

// The texts of the conversation are terminated texts: a zero byte ends them.
std::string_view as_text(std::string_view text) {
  return up_to_zero_byte(text);
}

// What *rest* and its kind take as part of a word: any byte above the blank.
bool is_above_blank(char c) {
  return static_cast<unsigned char>(c) > 32;
}

// Where the phrase's first occurrence in the question ends; an empty phrase
// is found at the very start. None when the question does not hold it.
std::optional<size_t> end_of_phrase(const TemplateTexts& state) {
  std::string_view question = as_text(state.question_text);
  std::string_view phrase = as_text(state.matched_keyword);
  size_t at = question.find(phrase);
  if (at == std::string_view::npos) return std::nullopt;
  return at + phrase.size();
}

// The question after the phrase, or the whole question without the phrase.
size_t start_of_rest(const TemplateTexts& state) {
  return end_of_phrase(state).value_or(0);
}

std::string rest_of_question(const TemplateTexts& state) {
  return std::string(as_text(state.question_text).substr(start_of_rest(state)));
}

// The rest of the question up to its first sentence end; the question
// itself is cut there, and stays cut for the tokens that follow.
std::string rest_of_sentence(TemplateTexts& state) {
  state.question_text.resize(as_text(state.question_text).size());
  size_t start = start_of_rest(state);
  size_t end = state.question_text.find_first_of(kSentenceEnds, start);
  if (end != std::string::npos) state.question_text.resize(end);
  return state.question_text.substr(start);
}

// The word after the phrase, or the rest of the word the phrase ends in.
// Nothing when the question does not hold the phrase.
std::string next_word(const TemplateTexts& state) {
  std::optional<size_t> from = end_of_phrase(state);
  if (!from) return {};
  std::string_view question = as_text(state.question_text);
  size_t start = *from;
  while (start < question.size() && !is_above_blank(question[start])) ++start;
  size_t end = start;
  while (end < question.size() && is_above_blank(question[end])) ++end;
  return std::string(question.substr(start, end - start));
}

std::string keyword_in_capitals(TemplateTexts& state) {
  state.matched_keyword = in_capitals(state.matched_keyword);
  return std::string(as_text(state.matched_keyword));
}

std::string keyword_with_capital_first(const TemplateTexts& state) {
  std::string phrase(as_text(state.matched_keyword));
  if (!phrase.empty()) phrase[0] = to_capital(phrase[0]);
  return phrase;
}

std::string time_of_day(TemplateTexts& state, const ClockReading& read_clock) {
  state.clock_time = read_clock().time;
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", state.clock_time.hour % 100,
                state.clock_time.minute % 100);
  return text;
}

std::string insertion_for(TokenId token, Work& work) {
  TemplateTexts& state = work.texts;
  switch (token) {
    case TokenId::Keyword:
      return std::string(as_text(state.matched_keyword));
    case TokenId::KeywordCapitals:
      return keyword_in_capitals(state);
    case TokenId::Ros:
    case TokenId::RosSmall:
      return rest_of_sentence(state);
    case TokenId::Rest:
    case TokenId::RestCapitals:
      return rest_of_question(state);
    case TokenId::KeywordTitle:
      return keyword_with_capital_first(state);
    case TokenId::Time:
      return time_of_day(state, work.read_clock);
    case TokenId::Next:
      return next_word(state);
    case TokenId::User:
    case TokenId::UserSmall:
      return std::string(kFormOfAddress);
    case TokenId::Last:
      return std::string(as_text(work.previous_reply));
    default:
      return std::string(token_text(token));  // not a reply token: left as it stands
  }
}

// Replaces every occurrence of one token, searching again after each
// replacement. The search restarts from the beginning, so that a token that
// a removal joins together from the text around it is replaced too; but it
// never goes back over an insertion that holds an asterisk, since such an
// insertion (a previous reply holding "*LAST*", say) could hold or help form
// the token again and again. Every replacement thus removes two asterisks
// from the part of the text still searched, and the loop ends.
void replace_every(const TokenInfo& token, std::string& text, Work& work) {
  size_t search_from = 0;
  for (;;) {
    size_t at = text.find(token.text, search_from);
    if (at == std::string::npos) return;
    std::string insertion = insertion_for(token.id, work);
    text.replace(at, token.text.size(), insertion);
    if (insertion.find('*') != std::string::npos) search_from = at + insertion.size();
  }
}

}  // namespace

Expansion expand_template(std::string_view template_text, TemplateTexts texts,
                          std::string_view previous_reply, const ClockReading& read_clock) {
  // The expansion runs as if the buffers had no limit, so that every token
  // is replaced and every side effect happens; only the finished reply is
  // held to what the reply buffer takes.
  Work work{std::move(texts), as_text(previous_reply), read_clock};
  std::string text(as_text(template_text));
  for (const TokenInfo& token : kTokens)
    if (token.phase == TokenPhase::Reply) replace_every(token, text, work);
  size_t full_length = text.size();
  if (text.size() > kReplyCapacity - 1) text.resize(kReplyCapacity - 1);
  return Expansion{std::move(text), std::move(work.texts), full_length};
}

}  // namespace mirdlek
