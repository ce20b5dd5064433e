// Every token a knowledge-base text may hold, in one table: its text, when
// it acts, how its letter case is matched, and what it does. Expansion,
// loading, typing and the authors' tools all read this table; adding a
// token means a row here and its implementation where its phase acts.
#pragma once

#include <array>
#include <string_view>

#include "console/ascii.h"

namespace mirdlek {

enum class TokenId {
  LineBreak,
  TimeOfDayCapitals,
  TimeOfDaySmall,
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
  Last,
  Bye,
  Delay,
};

enum class TokenPhase {
  Loading,  // replaced once, as the knowledge base is read
  Reply,    // replaced each time the reply is given
  Typing,   // stays in the reply and the log, acts as the reply is typed
};

enum class TokenCase {
  Exact,    // only these capitals and small letters
  AnyCase,  // the letters a to z in any mix of capitals and small letters
};

struct TokenInfo {
  TokenId id;
  std::string_view text;
  TokenPhase phase;
  TokenCase letter_case;
  std::string_view meaning;  // one line, for authors
};

// The reply tokens stand in the order in which expansion replaces them:
// every occurrence of one is replaced before the next is looked for.
inline constexpr std::array<TokenInfo, 17> kTokens = {{
    {TokenId::LineBreak, "*LF*", TokenPhase::Loading, TokenCase::AnyCase,
     "a line break, put in when the file is read"},
    {TokenId::TimeOfDayCapitals, "*TIMEOFDAY*", TokenPhase::Loading, TokenCase::Exact,
     "MORNING, AFTERNOON or EVENING, by the hour at start-up"},
    {TokenId::TimeOfDaySmall, "*timeofday*", TokenPhase::Loading, TokenCase::Exact,
     "morning, afternoon or evening, by the hour at start-up"},
    {TokenId::Keyword, "*keyword*", TokenPhase::Reply, TokenCase::Exact,
     "the phrase that matched, as the user typed it"},
    {TokenId::KeywordCapitals, "*KEYWORD*", TokenPhase::Reply, TokenCase::Exact,
     "the phrase that matched, in capitals (for the rest of the reply)"},
    {TokenId::Ros, "*ROS*", TokenPhase::Reply, TokenCase::Exact,
     "the rest of the sentence after the phrase"},
    {TokenId::RosSmall, "*ros*", TokenPhase::Reply, TokenCase::Exact,
     "the rest of the sentence after the phrase"},
    {TokenId::Rest, "*rest*", TokenPhase::Reply, TokenCase::Exact,
     "the rest of the question after the phrase, with its blanks"},
    {TokenId::RestCapitals, "*REST*", TokenPhase::Reply, TokenCase::Exact,
     "the rest of the question after the phrase, with its blanks"},
    {TokenId::KeywordTitle, "*Keyword*", TokenPhase::Reply, TokenCase::Exact,
     "the phrase that matched, its first letter in capitals"},
    {TokenId::Time, "*TIME*", TokenPhase::Reply, TokenCase::Exact, "the time now, as 09:05"},
    {TokenId::Next, "*next*", TokenPhase::Reply, TokenCase::Exact,
     "the word that follows the phrase"},
    {TokenId::User, "*USER*", TokenPhase::Reply, TokenCase::Exact, "\"my friend\""},
    {TokenId::UserSmall, "*user*", TokenPhase::Reply, TokenCase::Exact, "\"my friend\""},
    {TokenId::Last, "*LAST*", TokenPhase::Reply, TokenCase::Exact,
     "the previous reply, as it was given"},
    {TokenId::Bye, "*BYE*", TokenPhase::Typing, TokenCase::AnyCase,
     "ends the conversation here; the rest of the reply is not shown"},
    {TokenId::Delay, "*DELAY*", TokenPhase::Typing, TokenCase::AnyCase,
     "a pause of one second while the reply is typed; not shown"},
}};

constexpr const TokenInfo& token(TokenId id) {
  for (const TokenInfo& info : kTokens)
    if (info.id == id) return info;
  return kTokens[0];
}

constexpr std::string_view token_text(TokenId id) {
  return token(id).text;
}

// Whether the text begins with the token, its letters matched as the
// token's letter case says.
inline bool starts_with_token(std::string_view text, const TokenInfo& token) {
  return token.letter_case == TokenCase::AnyCase ? starts_with_folding_case(text, token.text)
                                                 : text.starts_with(token.text);
}

}  // namespace mirdlek
