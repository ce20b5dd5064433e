#include "conversation/deliver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/progress.h"
#include "conversation/session.h"
#include "conversation/topic_matching.h"
#include "support/files.h"
#include "support/screen_text.h"
#include "workdir/log_file.h"

namespace mirdlek {
namespace {

// The console calls of a typing, written compactly: a typed character as
// itself, control codes as <BS> <CR> <LF>, waits as {90} and {1s}, and each
// draw of the random source as # when it is the neutral draw (no typo, no
// pause, no correction while more than one character is left) or as [value].
// The same text scripts the draws: the source gives, in order, the values
// that the expected stream shows, so a draw made at the wrong place or in
// the wrong number shows as a mismatch.
constexpr int kNeutralDraw = 32767;

std::string render(const std::vector<ConsoleOp>& trace) {
  std::string out;
  for (const ConsoleOp& op : trace) {
    switch (op.kind) {
      case ConsoleOp::Kind::Putc:
        if (op.value == 8)
          out += "<BS>";
        else if (op.value == 10)
          out += "<LF>";
        else if (op.value == 13)
          out += "<CR>";
        else if (op.value >= 32 && op.value < 127)
          out += static_cast<char>(op.value);
        else
          out += "<" + std::to_string(op.value) + ">";
        break;
      case ConsoleOp::Kind::WaitMs:
        out += "{" + std::to_string(op.value) + "}";
        break;
      case ConsoleOp::Kind::WaitSeconds:
        out += "{" + std::to_string(op.value) + "s}";
        break;
      case ConsoleOp::Kind::Random:
        out += op.value == kNeutralDraw ? "#" : "[" + std::to_string(op.value) + "]";
        break;
      default:
        out += "<op>";
    }
  }
  return out;
}

std::vector<int> draws_in(const std::string& stream) {
  std::vector<int> draws;
  for (size_t i = 0; i < stream.size(); ++i) {
    if (stream[i] == '#') draws.push_back(kNeutralDraw);
    if (stream[i] == '[') {
      size_t close = stream.find(']', i);
      draws.push_back(std::stoi(stream.substr(i + 1, close - i - 1)));
      i = close;
    }
    if (stream[i] == '{' || stream[i] == '<') i = stream.find(stream[i] == '{' ? '}' : '>', i);
  }
  return draws;
}

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

using test_support::read_file;

// One delivery on the in-memory console, logged to a file in a scratch
// folder, which outlives the log and goes with the delivery.
struct Delivery {
  explicit Delivery(int16_t typing_delay) {
    state.agent_name = "EXPERT";
    state.typing_delay = typing_delay;
    state.typo_rarity = kTypoRarity;
    log.log_open(MemoryBackend::default_start().date, MemoryBackend::default_start().time);
  }

  // Scripts the random source with the draws of the expected stream, or
  // neutral draws throughout, and records from here on.
  void script(const std::optional<std::string>& stream) {
    draws = stream ? draws_in(*stream) : std::vector<int>{};
    console.set_random_source(
        [this] { return next_draw < draws.size() ? draws[next_draw++] : kNeutralDraw; });
    console.set_trace(&trace);
  }

  std::string screen_text() const { return test_support::screen_text(console.screen()); }
  std::string logged() const { return read_file(log_path); }

  test_support::ScratchDir scratch;
  std::string log_path = (scratch.path() / "mirdlek.log").string();
  MemoryBackend backend;
  Console console{backend};
  KnowledgeBase kb;
  SessionPhraseIndex phrase_index{kb, nullptr};
  ConversationProgress state;
  LogFile log_file{log_path};
  ConversationLog log{&log_file};
  Session session{kb, phrase_index, state, console, log};
  std::vector<ConsoleOp> trace;
  std::vector<int> draws;
  size_t next_draw = 0;
};

struct TypingCase {
  const char* name;
  int16_t typing_delay;
  std::string prompt;  // shown before the reply, where the typing starts
  std::string text;
  std::optional<std::string> stream;  // none: neutral draws, stream not checked
  std::optional<std::string> screen;
};

const std::string kPrompt = "EXPERT> ";
const std::string kSixWords =
    "aaaaaaaaaa bbbbbbbbbb cccccccccc dddddddddd eeeeeeeeee ffffffffff ";  // 66 characters

const TypingCase kTypingCases[] = {
    {"PacedCharactersAndPausesBeforeWords", 90, "", "Hi a b c",
     "#H{90}#i{90}# {90}[3276]#a{90}# {90}[3277]{500}#b{90}# {90}[6554]{300}#c{90}#", "Hi a b c"},
    {"NoWaitsNoPauseDrawsWithoutDelay", 0, "", "a b*DELAY*c", "#a# #b#c#", "a bc"},
    {"TypoAndCorrectionWithoutDelay", 0, "", "abc", "[0][0]!#[0]<BS>a#b#c#", "abc"},
    {"CorrectionAfterTypoAndFourMore", 90, "", "abcdefgh",
     "[0][0]!{90}##b{90}##c{90}##d{90}##e{90}#[0]" + repeat("<BS>{100}", 5) +
         "a{90}#b{90}#c{90}#d{90}#e{90}#f{90}#g{90}#h{90}#",
     "abcdefgh"},
    {"TypoCharacterFromTheDraw", 0, "", "ab", "[0][32766]z##<BS>a#b#", "ab"},
    {"DelayMetAgainAfterCorrection", 90, "", "ab*DELAY*cd",
     "[0][0]!{90}##b{90}{1s}#[0]<BS>{100}<BS>{100}a{90}#b{90}{1s}#c{90}#d{90}#", "abcd"},
    {"DelayTokenInAnyCase", 0, "", "a*dElAy*b", "#a#b#", "ab"},
    {"NoTypoBesideControlCharactersOrAtTheEnd", 0, "", "a\r\nbc", "[0]a[0]<CR>[0]<LF>#b[0]c[0]",
     "a\nbc"},
    {"WordLongerThanTheLine", 0, "", std::string(78, 'w'),
     "<CR><LF>#w<CR><LF>#w<CR><LF>#w" + repeat("#w", 75) + "#", "\nw\nw\n" + std::string(76, 'w')},
    {"FirstLineHolds67AfterPrompt", 0, kPrompt, kSixWords + "g hh", std::nullopt,
     kPrompt + kSixWords + "g\nhh"},
    {"SixtyEighthColumnWraps", 0, kPrompt, kSixWords + "gg", std::nullopt,
     kPrompt + kSixWords.substr(0, 65) + "\ngg"},
    {"LaterLinesHold76", 0, "", "\r\n" + std::string(76, 'x') + " y", std::nullopt,
     "\n" + std::string(76, 'x') + "\ny"},
    // The typo replaces the blank before "ab"; the line breaks before "cd"
    // and the backspaces stop at column 1, so the blank and what followed it
    // are typed again on the new line.
    {"WrapBetweenTypoAndCorrection", 0, "", std::string(73, 'x') + " ab cd",
     repeat("#x", 73) + "[0][0]!##a##b## <CR><LF>#[0]<BS><BS><BS><BS> #a#b# #c#d#",
     std::string(73, 'x') + "!ab\n ab cd"},
};

void PrintTo(const TypingCase& c, std::ostream* os) {
  *os << c.name;
}

class TypingTable : public testing::TestWithParam<TypingCase> {};

TEST_P(TypingTable, MakesExactlyTheseConsoleCalls) {
  const TypingCase& c = GetParam();
  Delivery run(c.typing_delay);
  run.console.console_print(c.prompt);
  run.script(c.stream);

  deliver_reply(run.session, c.text);

  if (c.stream) {
    EXPECT_EQ(render(run.trace), *c.stream);
  }
  if (c.screen) {
    EXPECT_EQ(run.screen_text(), *c.screen);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TypingTable, testing::ValuesIn(kTypingCases),
                         [](const testing::TestParamInfo<TypingCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Delivery, WaitsOnTheVirtualClockOnlyAsStated) {
  Delivery run(90);
  run.script(std::nullopt);
  deliver_reply(run.session, "one*DELAY*");
  // Three characters of 90 ms end at 09:05:00.27; the delay waits for the
  // next second and then for the same hundredths, 09:05:01.27.
  EXPECT_EQ(run.backend.elapsed_ms(), 1270);
}

TEST(Delivery, KeepsTheTemplateHeadAndTheWholeReplyAndLogsItFirst) {
  Delivery run(0);
  run.state.previous_reply = "earlier";
  std::string words = repeat("word ", 79);
  std::string template_text = "*LAST* " + words;  // 402 characters

  run.script(std::nullopt);
  deliver_reply(run.session, template_text);

  EXPECT_EQ(run.state.last_template, template_text.substr(0, 300));
  EXPECT_EQ(run.state.previous_reply, "earlier " + words);
  EXPECT_TRUE(run.logged().ends_with("EXPERT> earlier " + words + "\r\n\r\n"));
  std::string line = repeat("word ", 15);
  line.pop_back();
  std::string expected = "earlier " + repeat("word ", 12) + "word";
  for (int i = 0; i < 4; ++i) expected += "\n" + line;
  expected += "\n" + repeat("word ", 6);
  expected.pop_back();
  EXPECT_EQ(run.screen_text(), expected);
}

struct ByeCase {
  const char* name;
  std::string text;
  std::string shown;
};

void PrintTo(const ByeCase& c, std::ostream* os) {
  *os << c.name;
}

class ByeTable : public testing::TestWithParam<ByeCase> {};

TEST_P(ByeTable, EndsTheRunWithTheWholeReplyLoggedAndKept) {
  const ByeCase& c = GetParam();
  Delivery run(90);
  run.script(std::nullopt);

  EXPECT_THROW(deliver_reply(run.session, c.text), RunEnded);

  EXPECT_EQ(run.screen_text(), c.shown);
  EXPECT_EQ(run.state.previous_reply, c.text);
  EXPECT_TRUE(run.logged().ends_with("EXPERT> " + c.text + "\r\n\r\n")) << run.logged();
}

INSTANTIATE_TEST_SUITE_P(Cases, ByeTable,
                         testing::Values(ByeCase{"FirstInReply", "*bye*Never shown", ""},
                                         ByeCase{"InsideAWord", "Good*ByE*bye", "Good"},
                                         ByeCase{"AfterADelay", "So*DELAY* *BYE* long", "So"}),
                         [](const testing::TestParamInfo<ByeCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Delivery, ByeFirstTypesNothingAtAll) {
  Delivery run(90);
  run.script(std::nullopt);
  EXPECT_THROW(deliver_reply(run.session, "*BYE*"), RunEnded);
  EXPECT_EQ(render(run.trace), "");
}

// The end-to-end test of delivery needs a typo in its greeting, made by the
// program's own generator, which starts alike in every run: this shows that
// the greeting of its knowledge base holds one, and where.
TEST(Delivery, EndToEndGreetingMakesATypoWithTheProgramsGenerator) {
  std::string kb = read_file(MIRDLEK_SOURCE_DIR "/tests/reply/fixtures/typo_greeting.dat");
  if (!kb.empty() && kb.back() == '\n') kb.pop_back();
  std::string greeting = kb.substr(kb.rfind('\n') + 1);  // the last line
  Delivery run(90);
  run.console.console_print("\r\nEXPERT> ");
  run.console.random15();  // the choice of greeting: the run's first draw
  run.console.set_trace(&run.trace);

  deliver_reply(run.session, greeting);

  std::string typed;
  for (const ConsoleOp& op : run.trace)
    if (op.kind == ConsoleOp::Kind::Putc) typed += static_cast<char>(op.value);
  EXPECT_TRUE(typed.ends_with("close the sess2on\b\b\bion for you.")) << typed;
}

}  // namespace
}  // namespace mirdlek
