#include "sample_questions.h"

#include <memory>
#include <optional>
#include <string_view>

#include "check/check_contexts.h"
#include "check/check_support.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/question_cycle.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/pass_reason.h"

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

// The question prompt on a console of its own, which shows nothing and
// never waits: each sample is typed into the real line editor there.
class SamplePrompt : public ConsoleBackend {
 public:
  SamplePrompt() : console_(*this) {}

  // The line the editor returns for these keys and Enter; none when they
  // leave the line empty (Enter at its start is ignored).
  std::optional<std::string> line_typed(std::string_view keys) {
    keys_.clear();
    for (char c : keys)
      if (c != '\0') keys_.push_back(static_cast<unsigned char>(c));
    keys_.push_back(kKeyEnter);
    next_ = 0;
    console_.goto_xy(1,
                     1);  // every sample from the same place; what the screen holds does not matter
    try {
      return read_question_line(console_);
    } catch (const RunEnded&) {
      return std::nullopt;
    }
  }

  void present(Screen&) override {}
  Key next_key() override {
    if (next_ == keys_.size()) return Key{Key::Kind::End, 0};
    return Key{Key::Kind::Byte, keys_[next_++]};
  }
  void sleep_ms(int) override {}
  LocalTime now() override { return MemoryBackend::default_start(); }

 private:
  Console console_;
  std::vector<int> keys_;
  size_t next_ = 0;
};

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
  return run_sample_questions(loaded).findings;
}

SampleQuestionRun run_sample_questions(const LoadedKb& loaded) {
  SampleQuestionRun run;
  std::vector<Diagnostic>& findings = run.findings;
  const PhraseIndex index(loaded.kb);
  const std::vector<std::string_view> templates = reply_templates(loaded.kb);
  SamplePrompt prompt;
  for (const SampleQuestion& sample : find_sample_questions(loaded)) {
    // A topic cut short by the end of the file is not loaded; check reports it.
    if (sample.topic < 0 || sample.topic >= loaded.kb.topic_count) continue;
    std::optional<std::string> line = prompt.line_typed(sample.typed);
    if (!line) continue;
    UnderstoodLine question = understand_line(*line);
    ++run.asked;
    if (question.farewell) {
      findings.push_back(
          {sample.line, Severity::Error,
           "sample question " + quoted(*line) + " is a farewell word and ends the conversation",
           "farewell words are never matched"});
      continue;
    }
    // Asked right after a reply whose template the context names.
    const Slot& context = loaded.kb.topics[sample.topic].context;
    std::string last_template = context ? *context : std::string();
    std::optional<TopicChoice> chosen =
        choose_topic(loaded.kb, index, last_template, question.search_text, question.question_text);
    if (chosen && chosen->topic == sample.topic && !begins_a_reply(context, templates)) {
      findings.push_back(
          {sample.line, Severity::Error,
           "sample question " + quoted(*line) + " reaches " + topic_at(loaded, sample.topic) +
               " only right after a reply its context " + quoted(*context) +
               " fits, and no reply of the knowledge base begins so: the topic never answers it",
           "give the context the start of a reply", loaded.topics[sample.topic].context_line});
      continue;
    }
    if (chosen && chosen->topic == sample.topic) {
      ++run.passed;
      run.taken.emplace_back(sample, *chosen);
      continue;
    }
    std::optional<PassReason> reason =
        why_passed_over(loaded.kb, sample.topic, last_template, question.search_text);
    std::string hint = reason ? std::string("this topic: ") + describe(*reason)
                              : std::string("an earlier topic wins");
    std::string message =
        "sample question " + quoted(*line) +
        (chosen ? " is taken by " + taken_by(loaded, *chosen, question.question_text)
                : std::string(" is taken by no topic")) +
        ", not by " + topic_at(loaded, sample.topic);
    findings.push_back({sample.line, Severity::Error, message, hint});
  }
  return run;
}

}  // namespace mirdlek
