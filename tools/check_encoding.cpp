/*
 * Walks the bytes of a knowledge base once and gives at most one warning, when they hold non-ASCII
 * characters and every one of them is well-formed UTF-8. A single ill-formed byte ends the walk
 * with no finding.
 */
#include "check_encoding.h"

#include "check_support.h"
#include "utf8.h"

namespace mirdlek {

std::vector<Diagnostic> encoding_findings(const LoadedKb& loaded) {
  Findings out;
  std::string_view bytes = loaded.bytes;
  size_t first = std::string_view::npos;
  // The step is one ASCII byte or one whole sequence, so `i` never lands on a continuation byte of
  // a sequence already accepted.
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = utf8_sequence_length(bytes, i);
    if (length == 0) return out;  // not UTF-8: an 8-bit code page, as intended
    if (first == std::string_view::npos) first = i;
    i += length;
  }
  if (first == std::string_view::npos) return out;
  std::string message =
      first == 0 && bytes.substr(0, 3) == "\xef\xbb\xbf"
          ? "the file begins with a UTF-8 byte order mark, read as part of its first line"
          : "the file looks like UTF-8; the console shows code page 437, one character a byte";
  warning(out, line_of_offset(bytes, first), message,
          "save the file in code page 437, or keep to ASCII");
  return out;
}

}  // namespace mirdlek
