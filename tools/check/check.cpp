/*
 * Builds the check report of one loaded knowledge base and turns it into text. check_report asks
 * the sample questions first, as their outcome decides how much is checked again on mended copies;
 * it then groups the structural and sample findings by cause, adds the other kinds of finding and
 * sorts the whole by line. The sample counts and outcomes travel in the same report, which
 * has_faults and format_summary read.
 */
#include "check/check.h"

#include "check/check_boundaries.h"
#include "check/check_bytes.h"
#include "check/check_causes.h"
#include "check/check_contexts.h"
#include "check/check_counts.h"
#include "check/check_encoding.h"
#include "check/check_lengths.h"
#include "check/check_phrases.h"
#include "check/check_records.h"
#include "check/check_shadowing.h"
#include "check/check_support.h"
#include "check/check_tokens.h"
#include "kb/display.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

std::string counted(int n, const char* one, const char* many) {
  // Just 1 takes the singular, so 0 reads "0 notes".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

int count_of(const CheckReport& report, Severity severity) {
  int n = 0;
  for (const Diagnostic& finding : report.findings) n += finding.severity == severity;
  return n;
}

using Findings = std::vector<Diagnostic>;

void take(Findings& out, Findings findings) {
  for (Diagnostic& finding : findings) out.push_back(std::move(finding));
}

// The findings that a shift of the file out of step brings: those of the
// lines' roles and of what they hold. Checked again on each mended copy, so
// kept to what is cheap to find.
Findings structural_findings(const LoadedKb& loaded) {
  Findings out;
  take(out, encoding_findings(loaded));
  take(out, byte_findings(loaded));
  take(out, count_findings(loaded));
  take(out, record_findings(loaded));
  take(out, phrase_findings(loaded));
  take(out, unanswering_findings(loaded));
  take(out, unreachable_context_findings(loaded));
  return out;
}

// The same, and the failures of the sample questions, which a shift out of
// step brings too.
Findings structural_and_sample_findings(const LoadedKb& loaded) {
  Findings out = structural_findings(loaded);
  take(out, run_sample_questions(loaded).findings);
  return out;
}

}  // namespace

CheckReport check_report(const LoadedKb& loaded, const CommonWords& common) {
  CheckReport report;
  // A reference into the report: what is added, changed or sorted through it is what the caller
  // gets.
  Findings& out = report.findings;
  SampleQuestionRun samples = run_sample_questions(loaded);
  // Mended copies run the samples again only when some fail.
  KbCheck check = samples.findings.empty() ? KbCheck(structural_findings)
                                           : KbCheck(structural_and_sample_findings);
  // Only the sample findings are moved from, and after their emptiness has chosen `check`; the
  // counts and outcomes are still whole for the end.
  take(out,
       group_by_cause(loaded, structural_findings(loaded), check, std::move(samples.findings)));
  // These two work on the list itself, which so far holds just the grouped findings; further down
  // they would also be handed the token, length and other findings added below.
  check_contexts_by_time_of_day(loaded, out);
  explain_unreachable_contexts(loaded, out);
  take(out, token_findings(loaded));
  take(out, length_findings(loaded));
  take(out, shadowing_findings(loaded));
  take(out, boundary_findings(loaded, common));
  take(out, context_findings(loaded));
  sort_by_line(out);
  report.topics = loaded.kb.topic_count;
  report.samples_asked = samples.asked;
  report.samples_passed = samples.passed;
  report.samples = std::move(samples.outcomes);
  return report;
}

std::vector<Diagnostic> check_kb(const LoadedKb& loaded, const CommonWords& common) {
  // The report is a temporary, so its findings are moved out, not copied.
  return check_report(loaded, common).findings;
}

bool has_faults(const CheckReport& report) {
  // Three notes alone give 0 + 0, so false; one warning beside them gives true.
  return count_of(report, Severity::Error) + count_of(report, Severity::Warning) > 0;
}

std::string format_sample(std::string_view file, const LoadedKb& loaded,
                          const SampleOutcome& sample) {
  // The farewell is tested first, so its wording wins even over a chosen topic, and `chosen` is
  // read only once it is known to hold a value.
  std::string taken = sample.farewell ? "is a farewell word and ends the conversation"
                      : sample.chosen
                          ? "is taken by " + taken_by(loaded, *sample.chosen, sample.question_text)
                          : "is taken by no topic";
  return escape_text(file) + ":" + std::to_string(sample.line) + ": sample question " +
         quoted(sample.typed) + " " + taken;
}

std::string format_summary(std::string_view file, const CheckReport& report) {
  return escape_text(file) + ": " + counted(report.topics, "topic", "topics") + "; " +
         counted(report.samples_asked, "sample question", "sample questions") + " asked, " +
         std::to_string(report.samples_passed) + " passed; " +
         counted(count_of(report, Severity::Error), "error", "errors") + ", " +
         counted(count_of(report, Severity::Warning), "warning", "warnings") + ", " +
         counted(count_of(report, Severity::Note), "note", "notes");
}

}  // namespace mirdlek
