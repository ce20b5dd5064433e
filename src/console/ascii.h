// Letters, digits and letter case as the whole system reads them: the
// letters a to z and A to Z and the digits 0 to 9 only. Bytes from 128 up
// are neither letters nor digits, whatever the locale. Also the one reading
// of a stored text that a zero byte ends.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace mirdlek {

constexpr bool is_capital_letter(char c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_small_letter(char c) {
  return c >= 'a' && c <= 'z';
}
constexpr bool is_letter(char c) {
  return is_capital_letter(c) || is_small_letter(c);
}
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_letter_or_digit(char c) {
  return is_letter(c) || is_digit(c);
}

constexpr char to_capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string in_capitals(std::string_view text) {
  std::string capitals(text);
  std::transform(capitals.begin(), capitals.end(), capitals.begin(), to_capital);
  return capitals;
}

constexpr char to_small(char c) {
  return is_capital_letter(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string in_small_letters(std::string_view text) {
  std::string small(text);
  std::transform(small.begin(), small.end(), small.begin(), to_small);
  return small;
}

inline bool equal_folding_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return to_capital(x) == to_capital(y);
         });
}

inline bool starts_with_folding_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && equal_folding_case(text.substr(0, start.size()), start);
}

// A stored text ends at its first zero byte, as a terminated text does: a
// zero byte read from a knowledge base ends what is shown, matched and
// compared of that text.
constexpr std::string_view up_to_zero_byte(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace mirdlek
