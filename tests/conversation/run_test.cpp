#include "conversation/run.h"

#include <gtest/gtest.h>

#include <string>

#include "console/memory_backend.h"
#include "conversation/conversation_fixture.h"
#include "support/screen_text.h"
#include "workdir/working_folder.h"

namespace mirdlek {
namespace {

using test_support::read_file;
using test_support::ScratchDir;
using test_support::write_file;

// Remembers the screen it was handed back as the run ended, and how often.
class FinishingBackend : public MemoryBackend {
 public:
  void finish(Screen& screen) override {
    ++finishes;
    last_screen = test_support::screen_text(screen);
  }
  int finishes = 0;
  std::string last_screen;
};

// However the run ends, it returns to the caller, the backend is finished
// once on the last screen, and the log holds everything written.
TEST(RunConsultant, EveryEndReturnsWithTheBackendFinishedOnce) {
  struct Case {
    const char* name;
    const char* knowledge_base;  // nullptr: no file
    std::string keys;
    std::string screen_ends_with;
    std::string log_ends_with;
  } cases[] = {
      {"no knowledge base", nullptr, "", "Error: Unable to open mirdlek.dat", ""},
      {"the keys run out", "1\nHi.\n", "hello", "Question? hello", "EXPERT> Hi.\r\n\r\n"},
      {"a farewell", "1\nHi.\n", "bye\r", "Korvath Ansobel.",
       "Thankyou for using the Korvath Ansobel.\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    if (c.knowledge_base) write_file("mirdlek.dat", c.knowledge_base);
    FinishingBackend backend;
    backend.push_keys(c.keys);
    Console console(backend);
    WorkingFolder folder;
    RunSources sources = folder.sources();
    converse(console, sources);
    backend.finish(console.screen());
    EXPECT_EQ(backend.finishes, 1);
    EXPECT_TRUE(backend.last_screen.ends_with(c.screen_ends_with)) << backend.last_screen;
    EXPECT_TRUE(read_file("mirdlek.log").ends_with(c.log_ends_with)) << read_file("mirdlek.log");
  }
}

}  // namespace
}  // namespace mirdlek
