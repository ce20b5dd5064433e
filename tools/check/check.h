// `mirdlek-kb check`: what the program will silently do differently from
// what the author of a knowledge base most likely meant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/common_words.h"
#include "conversation/question_cycle.h"
#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"
#include "sample_questions.h"

namespace mirdlek {

// The two texts that the program itself gives as replies.
constexpr std::string_view kExhaustedReply = kNothingLeftReply;

// Every finding, the sample questions' included, sorted by line, and what
// the summary line counts.
struct CheckReport {
  std::vector<Diagnostic> findings;
  int topics = 0;
  int samples_asked = 0;
  int samples_passed = 0;
  std::vector<SampleOutcome> samples;  // what took each sample question, in file order
};
// `common` is the evidence that a phrase is found inside longer words.
CheckReport check_report(const LoadedKb& loaded, const CommonWords& common = CommonWords::system());
// The findings alone.
std::vector<Diagnostic> check_kb(const LoadedKb& loaded,
                                 const CommonWords& common = CommonWords::system());

// Whether the report holds an error or a warning: notes tell what the
// program does where it is most likely meant, and fail no check.
bool has_faults(const CheckReport& report);
// FILE: 4 topics; 3 sample questions asked, 2 passed; 1 error, 2 warnings, 0 notes
std::string format_summary(std::string_view file, const CheckReport& report);
// FILE:LINE: sample question "my printer jams" is taken by topic "PRINTER"
// at line 8 by its keyword "PRINTER", found in "my [printer] jams ": what
// took one sample question, whether it is its own topic or not, so that one
// passing for the wrong reason (through the keyword where an alias was
// meant) can be seen.
std::string format_sample(std::string_view file, const LoadedKb& loaded,
                          const SampleOutcome& sample);

}  // namespace mirdlek
