// Recognising UTF-8 in bytes that the program shows one a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirdlek {

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `at`, or 0 if none does (an ASCII byte included).
// Overlong forms, surrogates and code points past U+10FFFF are not
// well-formed.
size_t utf8_sequence_length(std::string_view bytes, size_t at);
// The code point of the well-formed sequence that starts at `at`.
char32_t utf8_code_point(std::string_view bytes, size_t at);

}  // namespace mirdlek
