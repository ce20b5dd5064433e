/*
 * Checks that escape_text and quoted turn control bytes, high bytes and backslashes into visible
 * codes, so that printed text cannot steer the terminal.
 */
#include "kb/display.h"

#include <gtest/gtest.h>

namespace mirdlek {
namespace {

TEST(Display, NoByteReachesTheTerminalAsAControlSequence) {
  struct Case {
    std::string_view text, escaped;
  } cases[] = {
      {"plain text", "plain text"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {"\x1b[2J", "\\x1b[2J"},
      {std::string_view("nul\0", 4), "nul\\x00"},
      {"\x7f\x9b\xe9", "\\x7f\\x9b\\xe9"},
      {"back\\slash", "back\\\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_text(c.text), c.escaped) << c.escaped;
  EXPECT_EQ(quoted(" say \"hi\"\x01 "), "\" say \\\"hi\\\"\\x01 \"");
}

}  // namespace
}  // namespace mirdlek
