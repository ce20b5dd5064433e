/*
 * Runs each group of checks over one loaded knowledge base, gathers what they return into a single
 * list and sorts it by line at the end, once the sample questions' findings are in too.
 */
#include "check.h"

#include "check_bytes.h"
#include "check_contexts.h"
#include "check_counts.h"
#include "check_encoding.h"
#include "check_phrases.h"
#include "check_records.h"
#include "check_shadowing.h"
#include "check_tokens.h"
#include "sample_questions.h"

namespace mirdlek {

std::vector<Diagnostic> check_kb(const LoadedKb& loaded) {
  std::vector<Diagnostic> out;
  auto take = [&out](std::vector<Diagnostic> findings) {
    // The list came by value, so its findings can be moved.
    for (Diagnostic& finding : findings) out.push_back(std::move(finding));
  };
  take(encoding_findings(loaded));
  take(byte_findings(loaded));
  take(count_findings(loaded));
  take(record_findings(loaded));
  take(phrase_findings(loaded));
  take(token_findings(loaded));
  take(shadowing_findings(loaded));
  take(context_findings(loaded));
  take(check_sample_questions(loaded));
  sort_by_line(out);
  return out;
}

}  // namespace mirdlek
