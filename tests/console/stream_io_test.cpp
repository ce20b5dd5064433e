/*
 * Covers the console's plain stream form: output codes become control bytes or UTF-8 glyphs, and
 * input bytes become keys, with one StreamKeys carrying state between bytes.
 */
#include "console/stream_io.h"

#include <gtest/gtest.h>

namespace mirdlek {
namespace {

TEST(StreamOutputTest, ConsoleCodesBecomePlainBytesOrGlyphs) {
  struct {
    std::string codes;
    std::string expected;
  } cases[] = {
      {"Hello\r\n", "Hello\r\n"},
      {"ab\b\b\a", "ab\b\b\a"},
      {"\x1b[2J", "\u2190[2J"},
      {"\t\x01\x7f", "\u25cb\u263a\u2302"},
      {"\x80\xe1\xff", "\u00c7\u00df\u00a0"},
      {std::string("a\0b", 3), "ab"},
  };
  for (const auto& c : cases) {
    std::string out;
    for (char code : c.codes) append_stream_code(out, static_cast<unsigned char>(code));
    EXPECT_EQ(out, c.expected) << testing::PrintToString(c.codes);
  }
}

// A carriage return gives Enter at once, and a line feed directly after it is swallowed. So
// "\r\r\n" is two Enters, and "\n\r" is two as well, because only that order forms a pair. Byte
// 200 passes through as one key, without UTF-8 decoding.
TEST(StreamKeysTest, LineEndsAreEnterOnce) {
  struct {
    std::string bytes;
    std::vector<int> keys;
  } cases[] = {
      {"hi\n", {'h', 'i', 13}},
      {"hi\r\nyo\r\n", {'h', 'i', 13, 'y', 'o', 13}},
      {"\r\r\n", {13, 13}},
      {"\n\n", {13, 13}},
      {"\r", {13}},
      {"\n\r", {13, 13}},
      {std::string("a\0b", 3), {'a', 'b'}},
      {"\x1b\x08\xc8", {27, 8, 200}},
  };
  for (const auto& c : cases) {
    StreamKeys stream;
    std::vector<Key> keys;
    for (char byte : c.bytes) stream.feed(static_cast<unsigned char>(byte), keys);
    std::vector<int> codes;
    for (const Key& key : keys) {
      EXPECT_EQ(key.kind, Key::Kind::Byte);
      codes.push_back(key.code);
    }
    EXPECT_EQ(codes, c.keys) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace mirdlek
