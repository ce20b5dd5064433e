/*
 * Checks in a forked child that stop_process stops after a SIGTSTP, but not once a SIGCONT has
 * followed it; the parent learns the outcome from waitpid.
 */
#include "terminal/terminal_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mirdlek {
namespace {

struct StopCase {
  const char* name;
  bool continued_since_the_suspend;
  bool stops;
};

void PrintTo(const StopCase& c, std::ostream* out) {
  *out << c.name;
}

class StopProcessTest : public testing::TestWithParam<StopCase> {};

// In a child of its own process group, so that a stop, right or wrong, is
// seen here and ended.
TEST_P(StopProcessTest, StopsOnlyWhenNoSigcontHasComeSinceTheSigtstp) {
  const StopCase& c = GetParam();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setpgid(0, 0);
    install_signal_handlers();
    // raise returns only after the handler has run, so the order of the two signals is fixed
    // before stop_process looks at them.
    raise(SIGTSTP);
    if (c.continued_since_the_suspend) raise(SIGCONT);
    stop_process();
    // _exit leaves out the exit handlers and stdio buffers that the child has copied from the test
    // program.
    _exit(0);
  }
  int status = 0;
  // Without WUNTRACED waitpid would not return for a stopped child, and the parent would wait on.
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  EXPECT_EQ(WIFSTOPPED(status), c.stops);
  if (WIFSTOPPED(status)) {
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

INSTANTIATE_TEST_SUITE_P(
    JobControl, StopProcessTest,
    testing::Values(StopCase{"AfterASuspend", false, true},
                    StopCase{"AfterTheShellHasContinuedTheJobAlready", true, false}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirdlek
