/*
 * Translates between the bytes of a text console and Unicode, in both directions, from one table
 * of UTF-8 glyphs. Going out, a byte indexes the table directly. Coming in, the first lookup
 * decodes the table's glyphs into a sorted list of code points, and that lookup and later ones
 * search it by halving. The filter for typed characters sits on top of this search and turns away
 * results below 32, so the key decoder gets either a character byte or -1.
 */
#include "console/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mirdlek {
namespace {

// The glyph of every byte as UTF-8. Byte 0 shows as a blank.
constexpr const char* kGlyphs[256] = {
    " ",
    "\xe2\x98\xba",
    "\xe2\x98\xbb",
    "\xe2\x99\xa5",
    "\xe2\x99\xa6",
    "\xe2\x99\xa3",
    "\xe2\x99\xa0",
    "\xe2\x80\xa2",  // 00
    "\xe2\x97\x98",
    "\xe2\x97\x8b",
    "\xe2\x97\x99",
    "\xe2\x99\x82",
    "\xe2\x99\x80",
    "\xe2\x99\xaa",
    "\xe2\x99\xab",
    "\xe2\x98\xbc",  // 08
    "\xe2\x96\xba",
    "\xe2\x97\x84",
    "\xe2\x86\x95",
    "\xe2\x80\xbc",
    "\xc2\xb6",
    "\xc2\xa7",
    "\xe2\x96\xac",
    "\xe2\x86\xa8",  // 10
    "\xe2\x86\x91",
    "\xe2\x86\x93",
    "\xe2\x86\x92",
    "\xe2\x86\x90",
    "\xe2\x88\x9f",
    "\xe2\x86\x94",
    "\xe2\x96\xb2",
    "\xe2\x96\xbc",  // 18
    " ",
    "!",
    "\x22",
    "#",
    "$",
    "%",
    "&",
    "'",  // 20
    "(",
    ")",
    "*",
    "+",
    ",",
    "-",
    ".",
    "/",  // 28
    "0",
    "1",
    "2",
    "3",
    "4",
    "5",
    "6",
    "7",  // 30
    "8",
    "9",
    ":",
    ";",
    "<",
    "=",
    ">",
    "?",  // 38
    "@",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",  // 40
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",  // 48
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",  // 50
    "X",
    "Y",
    "Z",
    "[",
    "\x5c",
    "]",
    "^",
    "_",  // 58
    "`",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",  // 60
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",  // 68
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",  // 70
    "x",
    "y",
    "z",
    "{",
    "|",
    "}",
    "~",
    "\xe2\x8c\x82",  // 78
    "\xc3\x87",
    "\xc3\xbc",
    "\xc3\xa9",
    "\xc3\xa2",
    "\xc3\xa4",
    "\xc3\xa0",
    "\xc3\xa5",
    "\xc3\xa7",  // 80
    "\xc3\xaa",
    "\xc3\xab",
    "\xc3\xa8",
    "\xc3\xaf",
    "\xc3\xae",
    "\xc3\xac",
    "\xc3\x84",
    "\xc3\x85",  // 88
    "\xc3\x89",
    "\xc3\xa6",
    "\xc3\x86",
    "\xc3\xb4",
    "\xc3\xb6",
    "\xc3\xb2",
    "\xc3\xbb",
    "\xc3\xb9",  // 90
    "\xc3\xbf",
    "\xc3\x96",
    "\xc3\x9c",
    "\xc2\xa2",
    "\xc2\xa3",
    "\xc2\xa5",
    "\xe2\x82\xa7",
    "\xc6\x92",  // 98
    "\xc3\xa1",
    "\xc3\xad",
    "\xc3\xb3",
    "\xc3\xba",
    "\xc3\xb1",
    "\xc3\x91",
    "\xc2\xaa",
    "\xc2\xba",  // A0
    "\xc2\xbf",
    "\xe2\x8c\x90",
    "\xc2\xac",
    "\xc2\xbd",
    "\xc2\xbc",
    "\xc2\xa1",
    "\xc2\xab",
    "\xc2\xbb",  // A8
    "\xe2\x96\x91",
    "\xe2\x96\x92",
    "\xe2\x96\x93",
    "\xe2\x94\x82",
    "\xe2\x94\xa4",
    "\xe2\x95\xa1",
    "\xe2\x95\xa2",
    "\xe2\x95\x96",  // B0
    "\xe2\x95\x95",
    "\xe2\x95\xa3",
    "\xe2\x95\x91",
    "\xe2\x95\x97",
    "\xe2\x95\x9d",
    "\xe2\x95\x9c",
    "\xe2\x95\x9b",
    "\xe2\x94\x90",  // B8
    "\xe2\x94\x94",
    "\xe2\x94\xb4",
    "\xe2\x94\xac",
    "\xe2\x94\x9c",
    "\xe2\x94\x80",
    "\xe2\x94\xbc",
    "\xe2\x95\x9e",
    "\xe2\x95\x9f",  // C0
    "\xe2\x95\x9a",
    "\xe2\x95\x94",
    "\xe2\x95\xa9",
    "\xe2\x95\xa6",
    "\xe2\x95\xa0",
    "\xe2\x95\x90",
    "\xe2\x95\xac",
    "\xe2\x95\xa7",  // C8
    "\xe2\x95\xa8",
    "\xe2\x95\xa4",
    "\xe2\x95\xa5",
    "\xe2\x95\x99",
    "\xe2\x95\x98",
    "\xe2\x95\x92",
    "\xe2\x95\x93",
    "\xe2\x95\xab",  // D0
    "\xe2\x95\xaa",
    "\xe2\x94\x98",
    "\xe2\x94\x8c",
    "\xe2\x96\x88",
    "\xe2\x96\x84",
    "\xe2\x96\x8c",
    "\xe2\x96\x90",
    "\xe2\x96\x80",  // D8
    "\xce\xb1",
    "\xc3\x9f",
    "\xce\x93",
    "\xcf\x80",
    "\xce\xa3",
    "\xcf\x83",
    "\xc2\xb5",
    "\xcf\x84",  // E0
    "\xce\xa6",
    "\xce\x98",
    "\xce\xa9",
    "\xce\xb4",
    "\xe2\x88\x9e",
    "\xcf\x86",
    "\xce\xb5",
    "\xe2\x88\xa9",  // E8
    "\xe2\x89\xa1",
    "\xc2\xb1",
    "\xe2\x89\xa5",
    "\xe2\x89\xa4",
    "\xe2\x8c\xa0",
    "\xe2\x8c\xa1",
    "\xc3\xb7",
    "\xe2\x89\x88",  // F0
    "\xc2\xb0",
    "\xe2\x88\x99",
    "\xc2\xb7",
    "\xe2\x88\x9a",
    "\xe2\x81\xbf",
    "\xc2\xb2",
    "\xe2\x96\xa0",
    "\xc2\xa0",  // F8
};

// Handles one to three bytes only, which is as long as the table's glyphs get; it checks nothing,
// so it is not fit for text from outside.
char32_t decode(const char* utf8) {
  // Read as unsigned, since a plain char may be signed and a lead byte such as 0xe2 would then be
  // negative and pass the ASCII test.
  auto s = reinterpret_cast<const unsigned char*>(utf8);
  if (s[0] < 0x80) return s[0];
  if (s[0] < 0xe0) return (char32_t(s[0] & 0x1f) << 6) | (s[1] & 0x3f);
  // For byte 1, e2 98 ba gives 0x2000 + 0x600 + 0x3a = 0x263a.
  return (char32_t(s[0] & 0x0f) << 12) | (char32_t(s[1] & 0x3f) << 6) | (s[2] & 0x3f);
}

// Code points in ascending order with the byte whose glyph they are.
std::array<std::pair<char32_t, unsigned char>, 255> build_reverse() {
  std::array<std::pair<char32_t, unsigned char>, 255> table{};
  // Byte 0 is left out because its blank is the same glyph as byte 32's; a space must come back as
  // 32. Byte b therefore sits at b - 1 until the sort.
  for (int b = 1; b < 256; ++b) table[b - 1] = {decode(kGlyphs[b]), static_cast<unsigned char>(b)};
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace

// The view points into a string literal, so it stays valid for the whole run. Its size counts
// UTF-8 bytes, one to three, not screen columns.
std::string_view cp437_glyph(unsigned char byte) {
  return kGlyphs[byte];
}

int cp437_from_unicode(char32_t code_point) {
  // Built once, on the first call, and only read afterwards.
  static const auto reverse = build_reverse();
  // Pairs compare by code point, then byte. The stored bytes start at 1, so a probe with byte 0
  // sorts just before the entry for its code point and the search lands on that entry if there is
  // one.
  auto it = std::lower_bound(reverse.begin(), reverse.end(),
                             std::make_pair(code_point, static_cast<unsigned char>(0)));
  // The end test must come first: a code point above the largest in the table leaves nothing to
  // dereference. Otherwise the search may have stopped at the next larger code point, which is no
  // match.
  if (it == reverse.end() || it->first != code_point) return -1;
  return it->second;
}

int cp437_typed(char32_t code_point) {
  const int glyph = cp437_from_unicode(code_point);
  // One test turns away both the -1 of a failed search and bytes 1-31. U+00E9 gives 130 and
  // passes; U+266A gives 13, the Enter code, and becomes -1.
  return glyph >= 32 ? glyph : -1;
}

}  // namespace mirdlek
