#include "console/cp437.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace mirdlek {
namespace {

// A byte, the glyph the console shows for it, and the byte typing that
// glyph gives back (-1: it cannot be typed as a character).
struct GlyphCase {
  unsigned char byte;
  std::string glyph;
  int typed;
};

void PrintTo(const GlyphCase& c, std::ostream* out) {
  *out << "byte " << static_cast<int>(c.byte);
}

class Cp437Table : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Table, ShowsTheGlyphOfTheByteAndTypesItBack) {
  const GlyphCase& c = GetParam();
  EXPECT_EQ(cp437_glyph(c.byte), c.glyph);
  char32_t code_point = 0;
  // The glyph's code point, read back from its UTF-8.
  const auto* bytes = reinterpret_cast<const unsigned char*>(c.glyph.data());
  if (c.glyph.size() == 1) code_point = bytes[0];
  if (c.glyph.size() == 2) code_point = ((bytes[0] & 0x1f) << 6) | (bytes[1] & 0x3f);
  if (c.glyph.size() == 3)
    code_point = ((bytes[0] & 0x0f) << 12) | ((bytes[1] & 0x3f) << 6) | (bytes[2] & 0x3f);
  EXPECT_EQ(cp437_typed(code_point), c.typed);
}

INSTANTIATE_TEST_SUITE_P(Glyphs, Cp437Table,
                         testing::Values(
                             // Control codes below the blank show as their pictures, and typing
                             // those pictures would arrive as Enter, Backspace or Escape: they are
                             // not typed. The house of DEL is typed as its byte, which the line
                             // editor takes as a character like any other.
                             GlyphCase{1, "\u263a", -1}, GlyphCase{8, "\u25d8", -1},
                             GlyphCase{9, "\u25cb", -1}, GlyphCase{10, "\u25d9", -1},
                             GlyphCase{13, "\u266a", -1}, GlyphCase{27, "\u2190", -1},
                             GlyphCase{127, "\u2302", 127},
                             // Printable ASCII is itself.
                             GlyphCase{' ', " ", ' '}, GlyphCase{'A', "A", 'A'},
                             GlyphCase{'~', "~", '~'},
                             // The upper half: letters, currency, box lines, Greek, blocks.
                             GlyphCase{0x80, "\u00c7", 0x80}, GlyphCase{0x82, "\u00e9", 0x82},
                             GlyphCase{0x9c, "\u00a3", 0x9c}, GlyphCase{0xb3, "\u2502", 0xb3},
                             GlyphCase{0xc9, "\u2554", 0xc9}, GlyphCase{0xdb, "\u2588", 0xdb},
                             GlyphCase{0xe1, "\u00df", 0xe1}, GlyphCase{0xe3, "\u03c0", 0xe3},
                             GlyphCase{0xfe, "\u25a0", 0xfe}, GlyphCase{0xff, "\u00a0", 0xff}));

TEST(Cp437, GivesEachByteAGlyphOfItsOwn) {
  std::set<std::string> glyphs;
  for (int byte = 1; byte < 256; ++byte) {
    std::string glyph(cp437_glyph(static_cast<unsigned char>(byte)));
    EXPECT_FALSE(glyph.empty()) << "byte " << byte;
    EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << byte << " shares its glyph";
    EXPECT_GE(static_cast<unsigned char>(glyph[0]), 0x20)
        << "byte " << byte << " shows as a control code";
  }
}

TEST(Cp437, MapsOnlyItsOwnGlyphsBack) {
  EXPECT_EQ(cp437_from_unicode(U'\u20ac'), -1);  // the euro sign is not in the code page
  EXPECT_EQ(cp437_from_unicode(U'\U0001f600'), -1);
  EXPECT_EQ(cp437_from_unicode(U'\u263a'), 1);  // the picture of byte 1 is byte 1
  EXPECT_EQ(cp437_typed(U'\u20ac'), -1);
}

}  // namespace
}  // namespace mirdlek
