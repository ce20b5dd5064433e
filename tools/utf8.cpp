/*
 * Sizes a UTF-8 sequence by its lead byte, then checks the continuation bytes.
 */
#include "utf8.h"

namespace mirdlek {

size_t utf8_sequence_length(std::string_view bytes, size_t at) {
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  unsigned char lead = byte(at);
  size_t length = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  // Leads above 0xf4 were given length 3, so only this comparison refuses them.
  if (length == 0 || lead > 0xf4 || at + length > bytes.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(at + i) & 0xc0) != 0x80) return 0;
  return length;
}

}  // namespace mirdlek
