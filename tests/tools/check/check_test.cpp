/*
 * Checks the knowledge base checker, largely against files on disk: a .dat fixture is loaded,
 * checked, formatted line by line and compared with the .expected file beside it, once for
 * findings and once for the verbose list of sample questions. The directories are listed when the
 * tests are registered, so a new pair of files becomes a test without a change to the code. The
 * other tests look at the summary, the example file, contexts, shadowing and absent no-match
 * replies.
 */
#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::fixture_path;
using test_support::read_file;

// Each fixtures/check/NAME.dat shows one kind of finding; NAME.expected is
// check's report on it, line for line (empty for a clean file).
std::vector<std::string> check_fixtures() {
  std::vector<std::string> names;
  // Runs during test registration, so a directory that cannot be opened throws before the tests
  // start.
  for (const auto& entry : std::filesystem::directory_iterator(fixture_path("check")))
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  // directory_iterator promises no order; sorting keeps the tests in the same one on every
  // machine.
  std::sort(names.begin(), names.end());
  return names;
}

// A final newline adds no empty line, so "a\nb\n" gives two lines, and an empty file gives none,
// which equals a report without findings.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// With the tests' own word list, unless another is given.
std::vector<std::string> report(const std::string& file_name, const LoadedKb& loaded,
                                const CommonWords& words = test_support::fixture_words()) {
  std::vector<std::string> lines;
  // Keeps the order check_kb returns, so the expected files settle the order of the findings too.
  for (const Diagnostic& finding : check_kb(loaded, words))
    lines.push_back(format_diagnostic(file_name, finding));
  return lines;
}

class CheckFixture : public ::testing::TestWithParam<std::string> {};

TEST_P(CheckFixture, ReportsWhatTheExpectedFileHolds) {
  const std::string name = GetParam();
  // The second argument is the hour of the day; a constant one keeps the outcome from changing
  // with the time of the run.
  LoadedKb loaded = load_kb_bytes(read_file(fixture_path("check/" + name + ".dat")), 9);
  std::vector<std::string> expected =
      lines_of(read_file(fixture_path("check/" + name + ".expected")));
  EXPECT_EQ(report(name + ".dat", loaded), expected);
}

// The file's stem is also the test's name, so it may hold only letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Fixtures, CheckFixture, ::testing::ValuesIn(check_fixtures()),
                         [](const auto& info) { return info.param; });

// Each fixtures/check_verbose/NAME.dat has sample questions; NAME.expected
// is what `check --verbose` lists for them, line for line.
class CheckVerboseFixture : public ::testing::TestWithParam<std::string> {};

std::vector<std::string> verbose_fixtures() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fixture_path("check_verbose")))
    if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_P(CheckVerboseFixture, ListsWhatTookEachSampleQuestion) {
  const std::string name = GetParam();
  LoadedKb loaded = load_kb_bytes(read_file(fixture_path("check_verbose/" + name + ".dat")), 9);
  CheckReport report = check_report(loaded, test_support::fixture_words());
  std::vector<std::string> listed;
  // Only the samples are compared here; findings in the same report do not affect the result.
  for (const SampleOutcome& sample : report.samples)
    listed.push_back(format_sample(name + ".dat", loaded, sample));
  EXPECT_EQ(listed, lines_of(read_file(fixture_path("check_verbose/" + name + ".expected"))));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckVerboseFixture, ::testing::ValuesIn(verbose_fixtures()),
                         [](const auto& info) { return info.param; });

// Asked right after its context, the sample reaches its topic; but no reply
// of the file begins with that context, so the topic never answers it.
TEST(CheckSummary, ASampleOfATopicThatNeverAnswersIsNotPassed) {
  CheckReport report = check_report(
      load_kb_bytes(read_file(fixture_path("check/sample_of_topic_that_never_answers.dat")), 9),
      test_support::fixture_words());
  // The sample still counts as asked, though its topic cannot answer.
  EXPECT_EQ(report.samples_asked, 1);
  EXPECT_EQ(report.samples_passed, 0);
}

TEST(CheckExample, TheExampleKnowledgeBaseIsClean) {
  std::string path = std::string(MIRDLEK_SOURCE_DIR) + "/examples/mirdlek.dat";
  // Loading depends on the hour, so a finding could show at one time of day and not at another.
  // The words come from CommonWords::system() here, not from the tests' own list.
  for (int hour : {9, 15, 21})
    EXPECT_EQ(report("mirdlek.dat", load_kb_bytes(read_file(path), hour), CommonWords::system()),
              std::vector<std::string>{})
        << "at hour " << hour;
}

TEST(CheckSummary, CountsTopicsSampleQuestionsAndFindingsBySeverity) {
  CheckReport report =
      check_report(load_kb_bytes(read_file(fixture_path("check/sample_questions.dat")), 9),
                   test_support::fixture_words());
  // The noun follows its count: "1 note" here, "0 notes" for the clean file below.
  EXPECT_EQ(format_summary("s.dat", report),
            "s.dat: 3 topics; 7 sample questions asked, 3 passed; 4 errors, 0 warnings, 1 note");
  EXPECT_TRUE(has_faults(report));
  CheckReport clean = check_report(load_kb_bytes(read_file(fixture_path("check/clean.dat")), 9),
                                   test_support::fixture_words());
  EXPECT_FALSE(has_faults(clean));
  EXPECT_TRUE(
      test_support::contains(format_summary("c.dat", clean), "; 0 errors, 0 warnings, 0 notes"));
}

TEST(CheckContexts, ATopicsOwnResponseMakesItsContextReachable) {
  // The context rule compares all but the last character of a template that
  // is one longer than the context: "Is it on?!" lets "Is it on?" in.
  LoadedKb loaded = test_support::load_lines({"1", "Hello.", "", "PRINTER", "1", "Is it on?!",
                                              "Is it on?", "YES", "1", "Good.", "NOMATCH", "4",
                                              "Sorry?", "Pardon?", "Go on.", "Say more."});
  // "Is it on?!" has ten characters, and its first nine are exactly the context of YES. An empty
  // report means that no other rule objects either.
  EXPECT_EQ(report("f.dat", loaded), std::vector<std::string>{});
}

TEST(CheckShadowing, AnEarlierTopicWithTheSameContextShadowsAndAnotherContextDoesNot) {
  LoadedKb loaded = test_support::load_lines(
      {"1",       "Hello.", "Hello.", "HELP",    "1",           "Help.",    "hello.",
       "HELP ME", "1",      "Me.",    "Help.",   "HELP ME NOW", "1",        "Now.",
       "NOMATCH", "4",      "Sorry?", "Pardon?", "Go on.",      "Say more."});
  std::vector<Diagnostic> findings = check_kb(loaded, test_support::fixture_words());
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].line, 8);
  EXPECT_TRUE(test_support::contains(findings[0].message, "topic \"HELP\" at line 4"));
}

TEST(CheckNoMatch, NoReplyToFallBackOnIsReportedUnlessATopicTakesEveryQuestion) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int warned_line;  // 0: no warning
  };
  const Case cases[] = {
      {"no block", {"1", "Hello.", "", "PRINTER", "1", "Is it on?"}, 1},
      {"only a comment", {"1", "Hello.", "NOMATCH", "1", "; later", "", "PRINTER", "1", "On?"}, 4},
      {"a reply", {"1", "Hello.", "NOMATCH", "1", "Sorry?", "", "PRINTER", "1", "On?"}, 0},
      {"a catch-all topic",
       {"1", "Hello.", "", "PRINTER", "1", "On?", "", "\"\"", "1", "Go on."},
       0},
  };
  for (const Case& c : cases) {
    std::string text;
    for (const std::string& line : c.lines) text += line + "\n";
    std::vector<Diagnostic> findings =
        check_kb(load_kb_bytes(text, 9), test_support::fixture_words());
    // Looks for the one warning by its wording, since these small files may draw other findings as
    // well.
    auto warned = std::find_if(findings.begin(), findings.end(), [](const Diagnostic& d) {
      return d.message.find("no no-match reply") != std::string::npos;
    });
    // Zero can stand for no warning because lines are counted from one.
    int warned_line = warned == findings.end() ? 0 : warned->line;
    EXPECT_EQ(warned_line, c.warned_line) << c.name;
  }
}

}  // namespace
}  // namespace mirdlek
