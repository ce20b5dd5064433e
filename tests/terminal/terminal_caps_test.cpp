/*
 * Checks what read_terminal_caps takes from the terminfo database: key sequences, the keypad
 * strings and whether the cursor can be moved. The expected bytes come from the system's own
 * entries, so those entries must be installed where the tests run. One test changes TERM and
 * another the curses global cur_term, and each clears up after itself because the whole process
 * shares them.
 */
#include "terminal/terminal_caps.h"

#include <gtest/gtest.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace mirdlek {
namespace {

constexpr const char* kNoEntry = "mirdlek-no-such-terminal";

bool has_key(const TerminalCaps& caps, const std::string& name, const std::string& bytes) {
  return std::any_of(caps.keys.begin(), caps.keys.end(),
                     [&](const auto& key) { return key.first == name && key.second == bytes; });
}

TEST(TerminalCapsTest, ReadsTheKeysOfTheNamedEntry) {
  TerminalCaps caps = read_terminal_caps("rxvt-unicode");
  EXPECT_TRUE(has_key(caps, "khome", "\x1b[7~"));
  EXPECT_TRUE(read_terminal_caps(kNoEntry).keys.empty());
}

TEST(TerminalCapsTest, ReadsTheKeypadTransmitModeWhereTheEntryHasOne) {
  TerminalCaps xterm = read_terminal_caps("xterm-256color");
  EXPECT_EQ(xterm.keypad_on, "\x1b[?1h\x1b=");
  EXPECT_EQ(xterm.keypad_off, "\x1b[?1l\x1b>");
  TerminalCaps linux_console = read_terminal_caps("linux");
  EXPECT_EQ(linux_console.keypad_on, "");
  EXPECT_EQ(linux_console.keypad_off, "");
}

TEST(TerminalCapsTest, KnowsWhetherTheCursorCanBeMoved) {
  EXPECT_TRUE(read_terminal_caps("xterm-256color").moves_cursor);
  EXPECT_FALSE(read_terminal_caps("dumb").moves_cursor);
  EXPECT_TRUE(read_terminal_caps(kNoEntry).moves_cursor);  // as nearly every terminal can
}

TEST(TerminalCapsTest, ReadsTermWhenNoNameIsGiven) {
  const char* saved = std::getenv("TERM");
  // Copied before setenv, which may overwrite or move the storage that getenv's pointer leads to.
  const std::string previous = saved ? saved : "";
  setenv("TERM", "rxvt-unicode", 1);
  TerminalCaps caps = read_terminal_caps(nullptr);
  EXPECT_TRUE(has_key(caps, "kHOM", "\x1b[7$"));
  // A TERM that was unset is removed again, since an empty string would still count as set.
  if (saved)
    setenv("TERM", previous.c_str(), 1);
  else
    unsetenv("TERM");
}

TEST(TerminalCapsTest, LeavesTheProcessTerminfoEntryAlone) {
  int error = 0;
  ASSERT_EQ(setupterm("xterm-256color", -1, &error), 0);
  TERMINAL* const mine = cur_term;
  read_terminal_caps("vt220");
  read_terminal_caps(kNoEntry);
  EXPECT_EQ(cur_term, mine);
  EXPECT_STREQ(tigetstr("khome"), "\x1bOH");
  // set_curterm returns the entry that was current, and del_curterm frees it, so that cur_term is
  // left null rather than dangling.
  del_curterm(set_curterm(nullptr));
}

}  // namespace
}  // namespace mirdlek
