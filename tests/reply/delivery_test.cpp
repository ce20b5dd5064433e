/*
 * Checks how a reply's text is handled on its way to the screen: typed to an in-memory console,
 * searched for a bye token that ends it, and reduced to the text a reader sees.
 */
#include "reply/delivery.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/memory_backend.h"

namespace mirdlek {
namespace {

TEST(TypeReply, SaysWhetherTheTypingStoppedAtBye) {
  MemoryBackend backend;
  Console console(backend);
  EXPECT_EQ(type_reply(console, "So long.", {0, 1000}), TypingEnd::Finished);
  EXPECT_EQ(type_reply(console, "Now*bYe* gone", {0, 1000}), TypingEnd::ReachedBye);
  // Both replies go to one console, so the second starts where the first stopped: 8 characters of
  // "So long." and 3 of "Now" make the 11 compared.
  EXPECT_EQ(console.screen().row_text(1).substr(0, 11), "So long.Now");
}

// In "*DELAY*BYE*" the middle asterisk closes the delay token, so "BYE*" is left without an
// opening one; "*DELAY**BYE*" has a pair for each.
TEST(TypeReply, ByeIsReachedUnlessADelayTokenCoversIt) {
  struct Case {
    const char* reply;
    bool ends;
  } cases[] = {
      {"See you *BYE*", true}, {"*bye*", true}, {"x*ByE*y", true},          {"*DELAY*BYE*", false},
      {"*DELAY**BYE*", true},  {"*BYE", false}, {"no token at all", false}, {"*delay*x*Bye*", true},
  };
  for (const Case& c : cases) EXPECT_EQ(typing_reaches_bye(c.reply), c.ends) << c.reply;
}

TEST(ShownReply, LeavesOutTheDisplayTimeTokensAndStopsAtBye) {
  struct Case {
    const char* reply;
    const char* shown;
  } cases[] = {
      {"Plain words.", "Plain words."},
      {"Wait*DELAY* for it*delay*.", "Wait for it."},
      {"So long*BYE* unseen", "So long"},
      {"*bYe*", ""},
      {"*DELAY*BYE* stays", "BYE* stays"},
      {"Two\r\nlines *BYE", "Two\r\nlines *BYE"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_reply(c.reply), c.shown) << c.reply;
}

}  // namespace
}  // namespace mirdlek
