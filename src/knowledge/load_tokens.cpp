#include "knowledge/load_tokens.h"

#include <cstring>
#include <string_view>

#include "knowledge/tokens.h"

namespace mirdlek {

namespace {

constexpr const TokenInfo& kLineBreakToken = token(TokenId::LineBreak);
constexpr const TokenInfo& kCapitalToken = token(TokenId::TimeOfDayCapitals);
constexpr const TokenInfo& kSmallToken = token(TokenId::TimeOfDaySmall);

}  // namespace

std::string_view time_of_day_word(int hour, bool capitals) {
  if (hour < 12) return capitals ? "MORNING" : "morning";
  if (hour < 18) return capitals ? "AFTERNOON" : "afternoon";
  return capitals ? "EVENING" : "evening";
}

// Two cursors walk the text: `from` reads the original, `to` writes the
// result. Every replacement is shorter than its token, so `to` never passes
// `from`, and a replacement, once written behind `from`, is never read again.
void expand_load_tokens(std::string& text, int hour) {
  char* data = text.data();
  const size_t size = text.size();
  size_t from = 0, to = 0;
  while (from < size) {
    // Every token begins with an asterisk: copy the stretch before the next one.
    const void* star = std::memchr(data + from, '*', size - from);
    size_t next = star ? static_cast<size_t>(static_cast<const char*>(star) - data) : size;
    if (to != from) std::memmove(data + to, data + from, next - from);
    to += next - from;
    from = next;
    if (from == size) break;

    std::string_view rest(data + from, size - from);
    std::string_view replacement;
    size_t token_length = 1;
    if (starts_with_token(rest, kLineBreakToken)) {
      replacement = "\n\r";
      token_length = kLineBreakToken.text.size();
    } else if (starts_with_token(rest, kCapitalToken)) {
      replacement = time_of_day_word(hour, true);
      token_length = kCapitalToken.text.size();
    } else if (starts_with_token(rest, kSmallToken)) {
      replacement = time_of_day_word(hour, false);
      token_length = kSmallToken.text.size();
    } else {
      replacement = "*";
    }
    std::memcpy(data + to, replacement.data(), replacement.size());
    to += replacement.size();
    from += token_length;
  }
  text.resize(to);
}

}  // namespace mirdlek
