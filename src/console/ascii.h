// Letter case as the whole system folds it: the letters a to z and A to Z
// only. Bytes from 128 up are never letters, whatever the locale.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace mirdlek {

constexpr char to_capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string in_capitals(std::string_view text) {
  std::string capitals(text);
  std::transform(capitals.begin(), capitals.end(), capitals.begin(), to_capital);
  return capitals;
}

inline bool equal_folding_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return to_capital(x) == to_capital(y);
         });
}

inline bool starts_with_folding_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && equal_folding_case(text.substr(0, start.size()), start);
}

}  // namespace mirdlek
