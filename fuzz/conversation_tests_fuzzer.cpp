// The conversation tests on arbitrary text: the parser of a test file, and
// the run of what it understood on the program's engine. The input is a
// knowledge base and a test file, split at the first "\n#tests#\n"; without
// it, the whole input is the test file, run on a small knowledge base of
// the fuzzer's own.
//
// Nothing may crash or hang, and what the parser gives must hold together:
// every error names a line of the file, the conversations and their turns
// come in the file's order, each expectation stands after its question, and
// the run counts every conversation and ends its report with the summary.
// The report goes to a terminal, so no byte of the file or of the knowledge
// base may reach it as a control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/memory_backend.h"
#include "conversation_tests.h"
#include "fuzz_support.h"
#include "kb/loaded_kb.h"

namespace {

using mirdlek::fuzz::check;
using mirdlek::fuzz::check_shown;
using mirdlek::fuzz::kKnowledgeBase;
using mirdlek::fuzz::lines_in;

const char kSplit[] = "\n#tests#\n";

void check_errors(const mirdlek::ConversationTests& tests, int lines) {
  for (const std::string& error : tests.errors) {
    size_t colon = error.find(": ");
    check(colon != std::string::npos && colon > 0);
    int line = std::atoi(error.substr(0, colon).c_str());
    check(line >= 1 && line <= lines);
  }
}

void check_order(const mirdlek::ConversationTests& tests, int lines) {
  int last = 0;
  for (const mirdlek::TestConversation& conversation : tests.conversations) {
    check(!conversation.turns.empty() && conversation.line == conversation.turns.front().line);
    for (const mirdlek::TestTurn& turn : conversation.turns) {
      check(turn.line > last && turn.line <= lines);
      last = turn.line;
      for (const mirdlek::TurnExpectation& expected : turn.expected) {
        check(expected.line > last && expected.line <= lines);
        last = expected.line;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view kb = kKnowledgeBase;
  std::string_view text = input;
  if (size_t split = input.find(kSplit); split != std::string_view::npos) {
    kb = input.substr(0, split);
    text = input.substr(split + sizeof kSplit - 1);
  }
  mirdlek::ConversationTests tests = mirdlek::parse_conversation_tests(text);
  int lines = lines_in(text);
  check_errors(tests, lines);
  check_order(tests, lines);

  mirdlek::LoadedKb loaded = mirdlek::load_kb_bytes(std::string(kb), 9);
  mirdlek::TestRun run = mirdlek::run_conversation_tests(loaded, tests, "tests.txt",
                                                         mirdlek::MemoryBackend::default_start());
  check(run.conversations == static_cast<int>(tests.conversations.size()));
  check(run.passed >= 0 && run.passed <= run.conversations);
  std::string summary = "tests.txt: " + std::to_string(run.conversations);
  check(run.report.rfind(summary) != std::string::npos && run.report.back() == '\n');
  check_shown(run.report);
  return 0;
}
