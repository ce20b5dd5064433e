// Sample questions: comment lines beginning with ";?" that stand between a
// topic's context line and its keyword, or among its attribute lines. The
// program skips them; check asks each one and expects its own topic to
// answer, so the knowledge base's examples are its regression tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversation/topic_matching.h"
#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

struct SampleQuestion {
  int line = 0;
  int topic = 0;           // the topic it belongs to
  std::string_view typed;  // the question as the user would type it, in the line's text
  bool operator==(const SampleQuestion&) const = default;
};

// Tells, line by line in file order, which lines are sample questions. It
// keeps only where it stands, and the tools walk a file's lines with it
// instead of keeping a list: a file may hold millions of sample questions.
class SampleQuestionWalk {
 public:
  // The sample question the line is, if it is one. Every line the loader
  // read is given, in order.
  std::optional<SampleQuestion> next(const KbLine& line);

 private:
  enum class Place { Elsewhere, BeforeKeyword, AmongAttributes };
  Place place_ = Place::Elsewhere;
  int topic_ = -1;
};

// Whether a line begins with the mark of a sample question, ";?", whether
// or not it stands where one is asked.
bool has_sample_mark(std::string_view line);

// Calls `visit` with each sample question, in file order.
void for_each_sample_question(const LoadedKb& loaded,
                              const std::function<void(const SampleQuestion&)>& visit);

// Whether a sample's topic was loaded: one cut short by the end of the
// file is not, and none of its samples is asked (check reports the topic).
bool sample_topic_loaded(const LoadedKb& loaded, const SampleQuestion& sample);

// How one sample question was answered.
struct SampleOutcome {
  int line = 0;
  std::string typed;                  // the line the editor returned
  std::string question_text;          // as the program keeps it: normalised, typed letters
  std::optional<TopicChoice> chosen;  // none: no topic takes it, or it is a farewell word
  bool farewell = false;
  bool passed = false;  // its own topic took it, in a context some reply begins
};

// How the samples fared: each one asked, a finding for each one that its
// topic does not take, and what took each one.
struct SampleQuestionRun {
  int asked = 0;
  int passed = 0;
  std::vector<Diagnostic> findings;
  std::vector<SampleOutcome> outcomes;  // in file order
};
SampleQuestionRun run_sample_questions(const LoadedKb& loaded);
// Asks every sample as a fresh question right after a reply that satisfies
// its topic's context, and reports each one that its topic does not take,
// and each one of a topic that can never answer: its context begins no
// reply the knowledge base gives.
std::vector<Diagnostic> check_sample_questions(const LoadedKb& loaded);

}  // namespace mirdlek
