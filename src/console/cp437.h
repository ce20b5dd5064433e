// Code page 437: the glyphs a PC text console shows for each byte.
#pragma once

#include <string_view>

namespace mirdlek {

// The UTF-8 text of the glyph the console shows for a byte; bytes 1-31 and
// 127 show as their pictures (smiley, arrows, ...), never as control codes.
std::string_view cp437_glyph(unsigned char byte);

// The byte whose glyph is this code point (1-255), or -1 when none is.
// Printable ASCII maps to itself.
int cp437_from_unicode(char32_t code_point);

// The byte a typed character gives: the byte of its glyph, or -1 when the
// code page has none or the glyph is a control code's picture, which would
// arrive as Enter, Backspace or Escape and cannot be typed as a character.
int cp437_typed(char32_t code_point);

}  // namespace mirdlek
