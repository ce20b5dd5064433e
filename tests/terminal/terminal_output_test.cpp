/*
 * Runs TerminalOutput against a pipe and a pseudo-terminal to see when a write waits, when it ends
 * as Cut and when as All. Each test builds an Unread, hands its writing end to a TerminalOutput,
 * and runs once for each OutputCase. Signal handling is state of the whole process, so the fixture
 * installs the handlers before a test and takes the leftover events after it.
 */
#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "terminal/terminal_signals.h"

namespace mirdlek {
namespace {

// The writing end of an output that nobody reads: a pipe, or a terminal.
struct Unread {
  int reader = -1, writer = -1;
  explicit Unread(bool terminal) {
    if (terminal) {
      reader = posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_EQ(grantpt(reader), 0);
      EXPECT_EQ(unlockpt(reader), 0);
      // The name can be opened only after grantpt and unlockpt; O_NOCTTY keeps it from becoming
      // the test's controlling terminal.
      writer = open(ptsname(reader), O_RDWR | O_NOCTTY);
    } else {
      int fds[2];
      EXPECT_EQ(pipe(fds), 0);
      reader = fds[0];
      writer = fds[1];
    }
  }
  ~Unread() {
    close(reader);
    close(writer);
  }
};

struct OutputCase {
  const char* name;
  bool terminal;
};

void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalOutputTest : public testing::TestWithParam<OutputCase> {
 protected:
  void SetUp() override { install_signal_handlers(); }
  // Takes the SIGTERM event that a test may leave, so that it does not carry over into the next.
  void TearDown() override { take_signal_events(); }
};

// 4 << 20 is 4,194,304 bytes, so a write of it fills the buffer long before it is done.
const std::string kMoreThanAnyBuffer(4 << 20, 'x');

TEST_P(TerminalOutputTest, AWriteNobodyTakesEndsWhenASignalEndsTheRun) {
  Unread output(GetParam().terminal);
  TerminalOutput out(output.writer);
  // The write below holds up this thread, so the signal must come from another; the 100 ms let the
  // write fill the buffer and begin to wait.
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
  });
  EXPECT_EQ(out.write(kMoreThanAnyBuffer), TerminalOutput::Result::Cut);
  signaller.join();
}

TEST_P(TerminalOutputTest, WritingNowNeverWaitsAndTheSharedDescriptorKeepsBlocking) {
  Unread output(GetParam().terminal);
  TerminalOutput out(output.writer);
  EXPECT_EQ(out.write_now(kMoreThanAnyBuffer), TerminalOutput::Result::Cut);
  // O_NONBLOCK belongs to the open file description, so leaving it set would change every
  // descriptor that shares it.
  EXPECT_EQ(fcntl(output.writer, F_GETFL) & O_NONBLOCK, 0);
}

TEST_P(TerminalOutputTest, WritesEverythingTheOtherEndTakes) {
  Unread output(GetParam().terminal);
  TerminalOutput out(output.writer);
  EXPECT_EQ(out.write("hello"), TerminalOutput::Result::All);
  char buffer[16] = {};
  // The text has no newline, which a terminal could turn into two bytes; the rest of the zeroed
  // buffer ends the string.
  EXPECT_EQ(read(output.reader, buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "hello");
}

INSTANTIATE_TEST_SUITE_P(Outputs, TerminalOutputTest,
                         testing::Values(OutputCase{"Pipe", false}, OutputCase{"Terminal", true}),
                         [](const testing::TestParamInfo<OutputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace mirdlek
