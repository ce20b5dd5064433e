/*
 * Tells well-formed multi-byte UTF-8 sequences from other bytes and decodes them; the decoder asks
 * the length function first, so both agree on what is well-formed.
 */
#include "check/utf8.h"

namespace mirdlek {

size_t utf8_sequence_length(std::string_view bytes, size_t at) {
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  // Leads 0x80 to 0xc1 give 0: they are continuation bytes or could only begin overlong forms. A
  // lead above 0xf4 gets 3 here and is turned away on the next line.
  size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  // The second byte's range that keeps out overlong forms, surrogates and
  // code points past U+10FFFF.
  unsigned char second = byte(at + 1);
  if (lead == 0xe0 && second < 0xa0) return 0;
  if (lead == 0xed && second > 0x9f) return 0;
  if (lead == 0xf0 && second < 0x90) return 0;
  if (lead == 0xf4 && second > 0x8f) return 0;
  return length;
}

char32_t utf8_code_point(std::string_view bytes, size_t at) {
  size_t length = utf8_sequence_length(bytes, at);
  if (length == 0) return 0;
  // Indexed by sequence length: 0xc3 0xa9 keeps 0x03, then (0x03 << 6) | 0x29 makes 0xe9.
  static constexpr unsigned char kLeadBits[] = {0, 0, 0x1f, 0x0f, 0x07};
  char32_t code = static_cast<unsigned char>(bytes[at]) & kLeadBits[length];
  for (size_t i = 1; i < length; ++i)
    code = (code << 6) | (static_cast<unsigned char>(bytes[at + i]) & 0x3f);
  return code;
}

}  // namespace mirdlek
