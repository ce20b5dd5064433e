/*
 * Feeds the key viewer's line formatter with raw bytes and the keys decoded from them, and
 * compares the finished lines. A second test sends nearly every byte code through as a key to see
 * that none comes out as a control byte.
 */
#include "terminal/key_debug.h"

#include <gtest/gtest.h>

namespace mirdlek {
namespace {

TEST(KeyDebugTest, OneLinePerBurstOfBytes) {
  using Bytes = std::vector<unsigned char>;
  using Keys = std::vector<Key>;
  const Key::Kind byte = Key::Kind::Byte, extended = Key::Kind::Extended;
  // The bytes are padded to 17 characters so that the arrows line up. Bytes may come without a
  // key, as a lone 1b does, and a key without bytes, as Escape does.
  struct {
    Bytes bytes;
    Keys keys;
    std::string line;
  } cases[] = {
      {{0x61}, {{byte, 'a'}}, "61               -> 97 'a'\r\n"},
      {{0x1b, 0x5b, 0x44}, {{extended, 75}}, "1b 5b 44         -> extended 75 (Left)\r\n"},
      {{0x7f}, {{byte, 8}}, "7f               -> 8 (Backspace)\r\n"},
      {{0x0d}, {{byte, 13}}, "0d               -> 13 (Enter)\r\n"},
      {{}, {{byte, 27}}, "                 -> 27 (Escape)\r\n"},
      {{0x13}, {{byte, 19}}, "13               -> 19 (Ctrl-S)\r\n"},
      {{0xc3, 0xa9}, {{byte, 130}}, "c3 a9            -> 130 '\x82'\r\n"},
      {{0x1b, 0x5b, 0x32, 0x30, 0x7e},
       {{extended, 255}},
       "1b 5b 32 30 7e   -> extended 255 (ignored)\r\n"},
      {{0x1b}, {}, "1b               -> (waiting for more)\r\n"},
      {{0x61, 0x62}, {{byte, 'a'}, {byte, 'b'}}, "61 62            -> 97 'a', 98 'b'\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_key_debug_line(c.bytes, c.keys), c.line);
}

TEST(KeyDebugTest, NoControlByteReachesTheTerminalFromAKey) {
  for (int code = 1; code < 256; ++code) {
    std::string line =
        format_key_debug_line({static_cast<unsigned char>(code)}, {{Key::Kind::Byte, code}});
    // The cast below matters where char is signed: '\x82' would compare as -126 and fail.
    line.resize(line.size() - 2);  // the line end is the viewer's own
    for (char c : line) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << code;
  }
}

}  // namespace
}  // namespace mirdlek
