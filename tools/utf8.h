// Recognising UTF-8 in bytes that the program shows one a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirdlek {

// The length of the well-formed UTF-8 sequence of two to four bytes that
// starts at `at`, or 0 if none does (an ASCII byte included).
size_t utf8_sequence_length(std::string_view bytes, size_t at);

}  // namespace mirdlek
