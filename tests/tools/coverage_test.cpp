/*
 * Measures which parts of a knowledge base its sample questions and written conversations reach.
 * Each test loads a knowledge base, builds a Coverage on it, adds questions, and then compares the
 * report or the hints. The additions accumulate in the one Coverage object.
 */
#include "coverage.h"

#include <gtest/gtest.h>

#include "console/memory_backend.h"
#include "support/files.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::fixture_path;
using test_support::read_file;

// fixtures/coverage/desk.dat: a response and a link no sample reaches, an
// alias with a slip while its keyword is reached, a topic whose context
// begins no reply. desk.tests reaches some of them.
LoadedKb desk() {
  return load_kb_bytes(read_file(fixture_path("coverage/desk.dat")), 9);
}

ConversationTests desk_tests(const LoadedKb& loaded) {
  ConversationTests tests =
      parse_conversation_tests(read_file(fixture_path("coverage/desk.tests")));
  // Topics named by keyword or line are looked up here, so this has to be the knowledge base the
  // Coverage is built on.
  resolve_expectations(loaded, tests);
  // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and do
  // not compile in a function that returns one.
  EXPECT_TRUE(tests.errors.empty());
  return tests;
}

TEST(Coverage, OfTheSampleQuestionsIsTheExpectedReport) {
  LoadedKb loaded = desk();
  Coverage coverage(loaded);
  coverage.add_sample_questions();
  EXPECT_EQ(coverage.report("desk.dat", "the sample questions"),
            read_file(fixture_path("coverage/desk.samples.expected")));
}

TEST(Coverage, OfSamplesAndTestsIsTheExpectedReport) {
  LoadedKb loaded = desk();
  Coverage coverage(loaded);
  coverage.add_sample_questions();
  coverage.add_tests(desk_tests(loaded), MemoryBackend::default_start());
  EXPECT_EQ(coverage.report("desk.dat", "the sample questions and the conversations in desk.tests"),
            read_file(fixture_path("coverage/desk.tests.expected")));
}

// Topics are numbered from 0 here. The conversations reach response 2 of topic 0, so the range of
// responses 2 to 3 shrinks to response 3; a topic with nothing left to reach gives an empty hint.
TEST(Coverage, HintsOnTopicLinesSayWhatIsNotReached) {
  LoadedKb loaded = desk();
  Coverage coverage(loaded);
  coverage.add_sample_questions();
  EXPECT_EQ(coverage.topic_hint(0), "no sample or test reaches responses 2\u20133 or alias 1");
  EXPECT_EQ(coverage.topic_hint(1), "no sample or test reaches this topic");
  EXPECT_EQ(coverage.topic_hint(2), "no sample or test reaches 1 context link");
  coverage.add_tests(desk_tests(loaded), MemoryBackend::default_start());
  EXPECT_EQ(coverage.topic_hint(0), "no sample or test reaches response 3 or alias 1");
  EXPECT_EQ(coverage.topic_hint(1), "");
}

TEST(Coverage, EverythingReachedIsSaid) {
  LoadedKb loaded = test_support::load_lines(
      {"1", "Hello.", "NOMATCH", "1", "Pardon?", "", ";? my printer", "PRINTER", "1", "On?"});
  Coverage coverage(loaded);
  // The sample question reaches PRINTER, and this conversation reaches the no-match reply. Its
  // expectation names no topic, so it goes in without resolve_expectations.
  ConversationTests tests = parse_conversation_tests("> what\nno-match\n");
  coverage.add_sample_questions();
  coverage.add_tests(tests, MemoryBackend::default_start());
  EXPECT_EQ(coverage.unreached().size(), 0u);
  EXPECT_NE(coverage.report("f.dat", "all").find("Everything is reached.\n"), std::string::npos);
}

}  // namespace
}  // namespace mirdlek
