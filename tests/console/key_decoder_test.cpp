#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/terminal_caps.h"

namespace mirdlek {
namespace {

constexpr const char* kNoEntry = "mirdlek-no-such-terminal";

// Keys written the way the cases read: characters as themselves, named keys
// by name, other bytes by number.
std::string describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) {
    if (!text.empty()) text += ' ';
    if (key.kind == Key::Kind::Extended) {
      switch (key.code) {
        case kScanHome:
          text += "Home";
          break;
        case kScanLeft:
          text += "Left";
          break;
        case kScanRight:
          text += "Right";
          break;
        case kScanEnd:
          text += "End";
          break;
        case kScanDelete:
          text += "Del";
          break;
        case kScanOther:
          text += "Other";
          break;
        default:
          text += "X" + std::to_string(key.code);
      }
    } else if (key.code == 27) {
      text += "Esc";
    } else if (key.code == 13) {
      text += "Enter";
    } else if (key.code == 8) {
      text += "Bs";
    } else if (key.code > 32 && key.code < 127) {
      text += static_cast<char>(key.code);
    } else {
      text += "#" + std::to_string(key.code);
    }
  }
  return text;
}

// Feeds the chunks one byte at a time, as the terminal backend does, with
// the escape timeout passing after each chunk.
std::string decode(KeyDecoder& decoder, const std::vector<std::string>& chunks) {
  std::vector<Key> keys;
  for (const std::string& chunk : chunks) {
    for (unsigned char b : chunk) decoder.feed(b, keys);
    if (decoder.pending()) decoder.flush_pending(keys);
    EXPECT_FALSE(decoder.pending());
  }
  return describe(keys);
}

std::string decode(const std::string& bytes, const char* term = kNoEntry, int erase = 127) {
  KeyDecoder decoder(erase, read_terminal_caps(term).keys);
  return decode(decoder, {bytes});
}

struct Case {
  std::string bytes;
  std::string keys;
};

// Sequences every terminal gets, with or without a terminfo entry.
const std::vector<Case> kBuiltIn = {
    // Bytes as keys.
    {"ab 1", "a b #32 1"},
    // Enter sends a carriage return; a line feed is Ctrl-J, a control key.
    {"\r\n", "Enter #10"},
    {"ab\ncd\r", "a b #10 c d Enter"},
    {"\x7f\x08", "Bs Bs"},
    {"\x01\x09\x1a", "#1 #9 #26"},
    {std::string("a\0b", 3), "a b"},
    // Escape alone, before another key, twice.
    {"\x1b", "Esc"},
    {"\x1bx", "Esc x"},
    {"\x1b\r", "Esc Enter"},
    {"\x1b\x1b", "Esc Esc"},
    {"\x1b\x1b[D", "Esc Left"},
    // Home and End in their xterm and VT220 forms.
    {"\x1b[H\x1b[F\x1bOH\x1bOF", "Home End Home End"},
    {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "Home End Home End"},
    {"\x1b[D\x1b[C\x1bOD\x1bOC\x1b[3~", "Left Right Left Right Del"},
    // Modifiers keep the key.
    {"\x1b[1;5D\x1b[1;2C\x1b[1;5H\x1b[1;3F\x1b[3;5~", "Left Right Home End Del"},
    {"\x1b[7^\x1b[8@\x1bOd\x1bOc\x1bO5D", "Home End Left Right Left"},
    // Other keys and sequences are one key the editor ignores.
    {"\x1b[A\x1b[B\x1bOA\x1bOP\x1b[15~\x1b[2~\x1b[Z", "Other Other Other Other Other Other Other"},
    {"\x1b[Ax", "Other x"},
    {"\x1b[?1;2c\x1b[<0;5;5M\x1b[1$D", "Other Other Other"},
    {"\x1b[200~hi\x1b[201~", "Other h i Other"},
    // The keypad in application mode types what its keys say.
    {"\x1bOM\x1bOp\x1bOy\x1bOj\x1bOn", "Enter 0 9 * ."},
    // A broken sequence gives way to the byte that broke it.
    {"\x1b[1\r", "Enter"},
    {"\x1b[1\x1b[D", "Left"},
    {"\x1b[1;\xc3\xa9", "#130"},
    {"\x1bO\x7f", "Bs"},
    // Cut short by the timeout: one ignored key, never loose bytes.
    {"\x1b[", "Other"},
    {"\x1b[1;5", "Other"},
    {"\x1bO", "Other"},
    // Over-long sequences are dropped whole, even past the length cap.
    {"\x1b[" + std::string(100, '1') + "Da", "Other a"},
    {"\x1b[" + std::string(100, ';') + "\rx", "Other Enter x"},
    {"\x1b[" + std::string(100, '1'), "Other"},
};

// Typed characters in UTF-8.
const std::vector<Case> kUtf8 = {
    {"\xc3\xa9\xc2\xa3", "#130 #156"},             // é £
    {"\xc3\xbf\xc2\xa0", "#152 #255"},             // ÿ, no-break space
    {"\xe2\x96\x91\xcf\x80", "#176 #227"},         // ░ π
    {"\xe2\x8c\x82", "#127"},                      // ⌂ is a character, not the erase key
    {"\xe2\x99\xaa\xe2\x98\xba\xe2\x86\x90", ""},  // ♪ ☺ ←: glyphs of Enter, 1, Escape
    {"\xe2\x82\xac\xf0\x9f\x98\x80", ""},          // € and an emoji: no glyph
    {"\xc0\xaf\xc1\xbf\xe0\x80\xaf\xf0\x80\x80\xaf", ""},  // overlong
    {"\xed\xa0\x80\xed\xbf\xbf", ""},                      // surrogates
    {"\xf4\x90\x80\x80", ""},                              // beyond U+10FFFF
    {"\x80\xbf\xf5\xff\xfe", ""},                          // bytes that begin nothing
    {"\xc3"
     "a\xe2\x82"
     "b\xf0\x9f\x98"
     "c",
     "a b c"},  // truncated, then a key
    {"\xc3\x1b[D\xe2\xc3\xa9", "Left #130"},
    {"\x1b\xc3\xa9", "Esc #130"},
};

TEST(KeyDecoderTest, BuiltInSequencesWithoutTerminfo) {
  for (const Case& c : kBuiltIn)
    EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

TEST(KeyDecoderTest, Utf8Characters) {
  for (const Case& c : kUtf8) EXPECT_EQ(decode(c.bytes), c.keys) << testing::PrintToString(c.bytes);
}

// No case swallows or changes what follows it: two inputs decoded in a row
// give the keys of each.
TEST(KeyDecoderTest, EachCaseLeavesTheNextKeyAlone) {
  std::vector<Case> cases = kBuiltIn;
  cases.insert(cases.end(), kUtf8.begin(), kUtf8.end());
  for (const Case& first : cases) {
    KeyDecoder probe;
    std::vector<Key> ignored;
    for (unsigned char b : first.bytes) probe.feed(b, ignored);
    if (probe.pending()) continue;  // the next byte would legitimately extend it
    for (const Case& second : cases) {
      std::string expected = first.keys;
      if (!expected.empty() && !second.keys.empty()) expected += ' ';
      expected += second.keys;
      EXPECT_EQ(decode(first.bytes + second.bytes), expected)
          << testing::PrintToString(first.bytes + second.bytes);
    }
  }
}

TEST(KeyDecoderTest, TimeoutBetweenBytes) {
  const struct {
    std::vector<std::string> chunks;
    std::string keys;
  } cases[] = {
      {{"\x1b", "[D"}, "Esc [ D"},
      {{"\x1b", "\x1b", "x"}, "Esc Esc x"},
      {{"\x1b[", "D"}, "Other D"},
      {{"\x1b[1;5", "Dx"}, "Other D x"},
      {{"\x1b[" + std::string(100, '1'), "Dx"}, "Other D x"},
      {{"\xc3", "\xa9"}, "#130"},  // a character split across reads is not lost
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    EXPECT_EQ(decode(decoder, c.chunks), c.keys) << testing::PrintToString(c.chunks);
  }
}

TEST(KeyDecoderTest, PendingOnlyWhileASequenceIsOpen) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.feed('a', keys);
  EXPECT_FALSE(decoder.pending());
  decoder.feed(0x1b, keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('[', keys);
  EXPECT_TRUE(decoder.pending());
  decoder.feed('D', keys);
  EXPECT_FALSE(decoder.pending());
  decoder.flush_pending(keys);  // nothing to report
  EXPECT_EQ(describe(keys), "a Left");
}

TEST(KeyDecoderTest, EraseByteIsBackspace) {
  EXPECT_EQ(decode("\x15\x7f\x08", kNoEntry, 0x15), "Bs #127 Bs");
  EXPECT_EQ(decode("\x1b\r", kNoEntry, 0x1b), "Esc Enter");  // Escape stays Escape
  EXPECT_EQ(decode("\x7f", kNoEntry, 0), "#127");            // erase disabled
}

bool has_terminfo(const char* term) {
  return !read_terminal_caps(term).keys.empty();
}

struct TermCase {
  const char* term;
  std::string bytes;
  std::string keys;
};

// Sequences only a terminal's own entry tells apart.
const std::vector<TermCase> kTerminfo = {
    // A mouse report begins with xterm's kmous; it is one sequence all the same.
    {"xterm-256color", "\x1bOH\x1bOF\x1b[1;2P\x1bOw\x1b[<0;5;5M", "Home End Other 7 Other"},
    // Find and Select sit where Home and End are on a PC keyboard.
    {"vt220", "\x1b[1~\x1b[4~\x1b[28~\x08", "Home End Other Bs"},
    {"tmux-256color", "\x1b[1~\x1b[4~\x1b[1;2D\x1b[1;2C", "Home End Left Right"},
    {"screen", "\x1b[1~\x1b[4~\x1b[M", "Home End Other"},
    // The console's function keys run past the CSI grammar.
    {"linux", "\x1b[[A\x1b[[Ex\x1b[[\x1b[Dy", "Other Other x Other Left y"},
    // rxvt's shifted keys end in '$'; its shifted arrows are lower case.
    {"rxvt-unicode", "\x1b[7$\x1b[8$\x1b[3$\x1b[d\x1b[c\x1b[1$", "Home End Del Left Right Other"},
};

TEST(KeyDecoderTest, TerminfoSequences) {
  for (const TermCase& c : kTerminfo) {
    if (!has_terminfo(c.term)) {
      ADD_FAILURE() << "no terminfo entry for " << c.term << " (ncurses-base provides it)";
      continue;
    }
    EXPECT_EQ(decode(c.bytes, c.term), c.keys) << c.term << " " << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoderTest, WithoutAnEntryTerminfoOnlySequencesAreCutShort) {
  EXPECT_EQ(decode("\x1b[7$"), "Other");  // waits for a final byte, then the timeout
  EXPECT_EQ(decode("\x1b[[A"), "Other A");
}

}  // namespace
}  // namespace mirdlek
