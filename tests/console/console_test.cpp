/*
 * Drives the console on an in-memory backend whose virtual clock lets waits be checked to the
 * millisecond. Each test builds its own backend and console, because the clock, the random
 * sequence and the cursor carry over from call to call. Effects are read back from the backend's
 * records, the screen or the trace.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/memory_backend.h"
#include "console/run_end.h"

namespace mirdlek {
namespace {

LocalTime at(int hour, int minute, int second, int hundredths) {
  LocalTime t = MemoryBackend::default_start();
  t.time = ClockTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute),
                     static_cast<uint8_t>(second), static_cast<uint8_t>(hundredths)};
  return t;
}

// The five values pin the generator and its starting state; the delivery tests count on the same
// sequence to place a typo in a greeting.
TEST(Random15Test, FirstResultsAndRange) {
  MemoryBackend backend;
  Console console(backend);
  std::vector<int> first;
  for (int i = 0; i < 5; ++i) first.push_back(console.random15());
  EXPECT_EQ(first, (std::vector<int>{346, 130, 10982, 1090, 11656}));
  for (int i = 0; i < 10000; ++i) {
    int r = console.random15();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

// The results match range * draw / 32768 rounded down: 327670 gives 9, so a draw of 32767 stays
// below the range. 33000 gives 1 and 32000 gives 0; 33000 already exceeds a signed 16-bit product.
TEST(Random15Test, ScaleDrawUsesThirtyTwoBitProduct) {
  EXPECT_EQ(scale_draw(10, 0), 0);
  EXPECT_EQ(scale_draw(10, 32767), 9);
  EXPECT_EQ(scale_draw(1000, 33), 1);
  EXPECT_EQ(scale_draw(1000, 32), 0);
}

TEST(Random15Test, TestSourceReplacesTheGenerator) {
  MemoryBackend backend;
  Console console(backend);
  console.set_random_source([] { return 7; });
  EXPECT_EQ(console.random15(), 7);
}

TEST(WaitTest, WaitMsSleepsExactlyAndZeroWaitsNothing) {
  MemoryBackend backend;
  Console console(backend);
  console.wait_ms(0);
  EXPECT_TRUE(backend.sleeps().empty());
  console.wait_ms(90);
  console.wait_ms(500);
  EXPECT_EQ(backend.elapsed_ms(), 590);
}

TEST(WaitTest, WaitsShowTheScreenFirst) {
  MemoryBackend backend;
  Console console(backend);
  console.wait_ms(90);
  EXPECT_EQ(backend.presents(), 1);
  console.wait_seconds(1);
  EXPECT_EQ(backend.presents(), 2);
}

// The wait counts n changes of the second, then runs until the hundredths reach their starting
// value, capped at 90. From 0.95 the change comes after 50 ms and 1.90 after 900 more, 950 in all.
// Across midnight the second drops from 59 to 0, so a change must be seen as a difference, not an
// increase.
TEST(WaitTest, WaitSecondsCountsSecondChangesThenReachesTheStartHundredths) {
  struct {
    const char* name;
    LocalTime start;
    int n;
    int64_t elapsed_ms;
  } cases[] = {
      {"on a whole second", at(9, 5, 0, 0), 1, 1000},
      {"mid second comes back to the same hundredths", at(9, 5, 0, 37), 1, 1000},
      {"hundredths above 90 count as 90", at(9, 5, 0, 95), 1, 950},
      {"exactly 90", at(9, 5, 0, 90), 1, 1000},
      {"two seconds", at(9, 5, 0, 50), 2, 2000},
      {"zero waits for nothing", at(9, 5, 0, 50), 0, 0},
      {"zero with hundredths above 90", at(9, 5, 0, 99), 0, 0},
      {"across midnight", at(23, 59, 59, 20), 1, 1000},
      {"across a minute", at(9, 5, 59, 99), 1, 910},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryBackend backend(c.start);
    Console console(backend);
    console.wait_seconds(c.n);
    EXPECT_EQ(backend.elapsed_ms(), c.elapsed_ms);
  }
}

TEST(WaitTest, WaitSecondsCountsAChangeThatComesRightAfterTheStartReading) {
  // The clock moves 10 ms at every reading, so the second changes from 0 to
  // 1 just after the wait has taken its start: that change is the one it
  // waits for, and the wait ends at 1.90, not a second later.
  MemoryBackend backend(at(9, 5, 0, 99));
  backend.set_reading_cost_ms(10);
  Console console(backend);
  console.wait_seconds(1);
  // Readings cost nothing again, so the check's own get_time() does not move the clock.
  backend.set_reading_cost_ms(0);
  ClockTime end = console.get_time();
  EXPECT_EQ(int{end.second}, 1);
  EXPECT_GE(int{end.hundredths}, 90);
}

TEST(ConsoleOutputTest, PutcPassesEveryCodeToTheBackendAndRingsTheBell) {
  MemoryBackend backend;
  Console console(backend);
  std::vector<ConsoleOp> trace;
  console.set_trace(&trace);
  console.console_print("a\a\r\n");
  EXPECT_EQ(backend.output(), "a\a\r\n");
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(trace, (std::vector<ConsoleOp>{{ConsoleOp::Kind::Putc, 'a'},
                                           {ConsoleOp::Kind::Putc, 7},
                                           {ConsoleOp::Kind::Bell, 7},
                                           {ConsoleOp::Kind::Putc, 13},
                                           {ConsoleOp::Kind::Putc, 10}}));
  EXPECT_EQ(console.cursor_x(), 1);
  EXPECT_EQ(console.cursor_y(), 2);
}

// A line feed alone returns to column 1 here, unlike in console_print(), yet the backend receives
// the bytes without an added carriage return.
TEST(ConsoleOutputTest, StdoutPrintSharesTheCursorAndRingsTheBell) {
  MemoryBackend backend;
  Console console(backend);
  console.goto_xy(10, 3);
  console.stdout_print("ab\n\a");
  EXPECT_EQ(console.screen().cell(10, 3).ch, 'a');
  EXPECT_EQ(console.cursor_x(), 1);
  EXPECT_EQ(console.cursor_y(), 4);
  EXPECT_EQ(backend.output(), "ab\n\a");
  EXPECT_EQ(backend.bells(), 1);
}

// An extended key takes two reads, so three queued keys need four; a fifth read finds no input and
// ends the run.
TEST(ConsoleKeyTest, ExtendedKeyGivesZeroThenItsScanCode) {
  MemoryBackend backend;
  Console console(backend);
  backend.push_key('a');
  backend.push_extended(75);
  backend.push_key(13);
  EXPECT_EQ(console.read_key(), 'a');
  EXPECT_EQ(console.read_key(), 0);
  EXPECT_EQ(console.read_key(), 75);
  EXPECT_EQ(console.read_key(), 13);
  EXPECT_THROW(console.read_key(), RunEnded);
}

}  // namespace
}  // namespace mirdlek
