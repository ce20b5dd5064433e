#include "log_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "conversation/log.h"
#include "log_reader.h"
#include "support/files.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::fixture_path;
using test_support::read_file;

enum class Form { Text, Samples, Json };

// A report on logs in fixtures/log/ (each written by the program, or one
// of them damaged by hand as a full disk damages it) and its exact text.
struct ReportCase {
  std::string name;
  std::string kb;
  std::vector<std::string> logs;
  Form form;
  std::string expected;  // the file of the exact report
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

std::string report_on(const ReportCase& c) {
  LogReport report(c.kb, read_file(fixture_path("log/" + c.kb)));
  for (const std::string& name : c.logs) {
    std::istringstream log(read_file(fixture_path("log/" + name)));
    report.read_log(log, name);
  }
  return c.form == Form::Json      ? report.json()
         : c.form == Form::Samples ? report.samples()
                                   : report.text();
}

class LogReportFixture : public ::testing::TestWithParam<ReportCase> {};

TEST_P(LogReportFixture, IsTheExpectedReport) {
  EXPECT_EQ(report_on(GetParam()), read_file(fixture_path("log/" + GetParam().expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogReportFixture,
    ::testing::Values(
        ReportCase{"two_runs", "workshop.dat", {"two_runs.log"}, Form::Text, "two_runs.expected"},
        ReportCase{"two_runs_as_samples",
                   "workshop.dat",
                   {"two_runs.log"},
                   Form::Samples,
                   "two_runs.samples"},
        ReportCase{
            "two_runs_as_json", "workshop.dat", {"two_runs.log"}, Form::Json, "two_runs.json"},
        ReportCase{"cut_last_entry",
                   "workshop.dat",
                   {"cut_last_entry.log"},
                   Form::Text,
                   "cut_last_entry.expected"},
        ReportCase{"header_glued_to_a_cut_entry",
                   "workshop.dat",
                   {"glued_header.log"},
                   Form::Text,
                   "glued_header.expected"},
        ReportCase{"header_on_its_own_line",
                   "workshop.dat",
                   {"header_own_line.log"},
                   Form::Text,
                   "header_own_line.expected"},
        // The log of the version before: aliases added, a no-match reply reworded.
        ReportCase{"older_knowledge_base",
                   "workshop_v2.dat",
                   {"two_runs.log"},
                   Form::Text,
                   "older_kb.expected"},
        ReportCase{
            "saved_from_the_page", "workshop.dat", {"browser.log"}, Form::Text, "browser.expected"},
        ReportCase{"several_logs",
                   "workshop.dat",
                   {"two_runs.log", "browser.log"},
                   Form::Text,
                   "several_logs.expected"}),
    [](const auto& info) { return info.param.name; });

// A logged reply with *TIME* in its template reads another time than the
// replay's clock gives: it is still the same reply.
TEST(LogReport, ReplyWithTheTimeIsTheSameReply) {
  std::string kb = test_support::kb_text(
      {"1", "Hello.", "NOMATCH", "1", "No.", "", "TYRE", "1", "Pump them at *TIME* sharp."});
  std::string log = ConversationLog::header_entry(Date{2024, 3, 7}, ClockTime{9, 5, 0, 0}) +
                    ConversationLog::reply_entry("EXPERT", "Hello.") +
                    ConversationLog::question_entry("my tyre ") +
                    ConversationLog::reply_entry("EXPERT", "Pump them at 17:42 sharp.");
  LogReport report("tyre.dat", kb);
  std::istringstream in(log);
  report.read_log(in, "tyre.log");
  std::string text = report.text();
  EXPECT_NE(text.find("topic 1 \"TYRE\" (line 7): once"), std::string::npos) << text;
  EXPECT_NE(text.find("none: it answers every logged question as the log shows"), std::string::npos)
      << text;
}

// A reply whose knowledge-base text holds control bytes and a C1 control in
// UTF-8 is logged in their notations, and still read as the reply it is.
TEST(LogReport, ReplyInCaretNotationIsTheSameReply) {
  std::string kb = test_support::kb_text({"1", "Hello.", "NOMATCH", "1", "No.", "", "INK", "1",
                                          "Ink \x1b[1m\xc2\x9b"
                                          "2J *keyword*."});
  std::string log = ConversationLog::header_entry(Date{2024, 3, 7}, ClockTime{9, 5, 0, 0}) +
                    ConversationLog::reply_entry("EXPERT", "Hello.") +
                    ConversationLog::question_entry("the ink ") +
                    ConversationLog::reply_entry("EXPERT",
                                                 "Ink \x1b[1m\xc2\x9b"
                                                 "2J ink.");
  LogReport report("ink.dat", kb);
  std::istringstream in(log);
  report.read_log(in, "ink.log");
  std::string text = report.text();
  EXPECT_NE(text.find("topic 1 \"INK\" (line 7): once"), std::string::npos) << text;
  EXPECT_NE(text.find("none: it answers every logged question"), std::string::npos) << text;
}

}  // namespace
}  // namespace mirdlek
