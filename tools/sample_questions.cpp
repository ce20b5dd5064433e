#include "sample_questions.h"

#include <memory>
#include <optional>
#include <string_view>

#include "conversation/state.h"
#include "conversation/topic_matching.h"
#include "display.h"
#include "match_probe.h"
#include "question.h"

namespace mirdlek {

namespace {

constexpr std::string_view kSampleMark = ";?";

bool is_sample(const KbLine& line) {
  return std::string_view(line.text).starts_with(kSampleMark);
}

std::string sample_text(std::string_view line) {
  line.remove_prefix(kSampleMark.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return std::string(line);
}

std::string topic_at(const LoadedKb& loaded, int topic) {
  return "topic " + topic_name(loaded, topic) + " at line " +
         std::to_string(loaded.topics[topic].keyword_line);
}

}  // namespace

std::vector<SampleQuestion> find_sample_questions(const LoadedKb& loaded) {
  enum class Place { Elsewhere, BeforeKeyword, AmongAttributes };
  std::vector<SampleQuestion> samples;
  Place place = Place::Elsewhere;
  int topic = -1;
  for (const KbLine& line : loaded.lines) {
    switch (line.role) {
      case LineRole::Context:
        place = Place::BeforeKeyword;
        topic = line.topic;
        break;
      case LineRole::Keyword:
        place = Place::AmongAttributes;
        break;
      case LineRole::Comment:
        if (place == Place::BeforeKeyword && is_sample(line))
          samples.push_back({line.line_number, topic, sample_text(line.text)});
        break;
      case LineRole::Attribute:
      case LineRole::Alias:
        if (place == Place::AmongAttributes && is_sample(line))
          samples.push_back({line.line_number, topic, sample_text(line.text)});
        break;
      default:
        place = Place::Elsewhere;
    }
  }
  return samples;
}

std::vector<Diagnostic> check_sample_questions(const LoadedKb& loaded) {
  std::vector<Diagnostic> findings;
  auto state = std::make_unique<Conversation>();
  state->kb = loaded.kb;
  MatchProbe probe;
  for (const SampleQuestion& sample : find_sample_questions(loaded)) {
    // A topic cut short by the end of the file is not loaded; check reports it.
    if (sample.topic < 0 || sample.topic >= loaded.kb.topic_count) continue;
    std::string line = typed_line(sample.typed);
    if (is_farewell_word(line)) {
      findings.push_back(
          {sample.line, Severity::Error,
           "sample question " + quoted(line) + " is a farewell word and ends the conversation",
           "farewell words are never matched"});
      continue;
    }
    const Slot& context = loaded.kb.topics[sample.topic].context;
    state->last_template = context ? std::string(kept_template(*context)) : std::string();
    state->question_text = prepared_question(line);
    std::string search = search_text_of(state->question_text);
    std::optional<int> chosen = choose_topic(*state, search);
    if (chosen == sample.topic) continue;
    std::optional<PassReason> reason =
        probe.why_passed_over(loaded.kb, sample.topic, state->last_template, search);
    std::string hint = reason ? std::string("this topic: ") + describe(*reason)
                              : std::string("an earlier topic wins");
    std::string message = "sample question " + quoted(line) +
                          (chosen ? " is taken by " + topic_at(loaded, *chosen)
                                  : std::string(" is taken by no topic")) +
                          ", not by " + topic_at(loaded, sample.topic);
    findings.push_back({sample.line, Severity::Error, message, hint});
  }
  return findings;
}

}  // namespace mirdlek
