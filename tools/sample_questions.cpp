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
#include "conversation/observer.h"
#include "conversation/run.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/pass_reason.h"

namespace mirdlek {

namespace {

constexpr std::string_view kSampleMark = ";?";

std::string_view sample_text(std::string_view line) {
  line.remove_prefix(kSampleMark.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// What a conversation did with a sample question: the line the editor
// returned, and how the cycle understood and matched it. Nothing after the
// choice counts, so the conversation ends there: the reply is neither
// expanded nor typed.
struct SampleAnswer : ConversationObserver {
  std::optional<std::string> line;  // none: the keys left the line empty
  bool farewell = false;
  std::string question_text;
  std::string search_text;
  std::optional<TopicChoice> choice;

  void on_line(std::string_view typed) override { line = std::string(typed); }
  void on_farewell_word() override { farewell = true; }
  void on_choice(const ConversationProgress& progress, std::string_view search,
                 const std::optional<TopicChoice>& chosen) override {
    question_text = progress.question_text;
    search_text = search;
    choice = chosen;
    throw RunEnded{};
  }
};

// A console that shows nothing: it types the sample's keys and Enter, and
// ends the conversation at the first wait (the farewell reply of a
// farewell word) or when the keys run out.
class SamplePrompt : public ConsoleBackend {
 public:
  explicit SamplePrompt(std::string_view keys) {
    for (char c : keys)
      if (c != '\0') keys_.push_back(static_cast<unsigned char>(c));
    keys_.push_back(kKeyEnter);
  }

  void present(Screen&) override {}
  Key next_key() override {
    if (next_ == keys_.size()) return Key{Key::Kind::End, 0};
    return Key{Key::Kind::Byte, keys_[next_++]};
  }
  void sleep_ms(int) override { throw RunEnded{}; }
  LocalTime now() override { return MemoryBackend::default_start(); }

 private:
  std::vector<int> keys_;
  size_t next_ = 0;
};

// The sample typed at the question prompt of a real conversation that
// begins right after a reply whose template the topic's context names.
SampleAnswer ask(const LoadedKb& loaded, const PhraseIndex& phrase_index,
                 const SampleQuestion& sample) {
  const Slot& context = loaded.kb.topics[sample.topic].context;
  SamplePrompt prompt(sample.typed);
  Console console(prompt);
  RunSources sources;
  sources.knowledge_base = &loaded.kb;
  sources.phrase_index = &phrase_index;
  sources.follows_template = context ? *context : std::string();
  SampleAnswer answer;
  converse(console, sources, &answer);
  return answer;
}

}  // namespace

bool has_sample_mark(std::string_view line) {
  return line.starts_with(kSampleMark);
}

std::optional<SampleQuestion> SampleQuestionWalk::next(const KbLine& line) {
  bool in_place = false;
  switch (line.role) {
    case LineRole::Context:
      place_ = Place::BeforeKeyword;
      topic_ = line.topic;
      break;
    case LineRole::Keyword:
      place_ = Place::AmongAttributes;
      break;
    case LineRole::Comment:
      in_place = place_ == Place::BeforeKeyword;
      break;
    case LineRole::Attribute:
    case LineRole::Alias:
      in_place = place_ == Place::AmongAttributes;
      break;
    default:
      place_ = Place::Elsewhere;
  }
  if (!in_place || !has_sample_mark(line.text)) return std::nullopt;
  return SampleQuestion{line.line_number, topic_, sample_text(line.text)};
}

void for_each_sample_question(const LoadedKb& loaded,
                              const std::function<void(const SampleQuestion&)>& visit) {
  SampleQuestionWalk walk;
  for (const KbLine& line : loaded.lines)
    if (std::optional<SampleQuestion> sample = walk.next(line)) visit(*sample);
}

bool sample_topic_loaded(const LoadedKb& loaded, const SampleQuestion& sample) {
  return sample.topic >= 0 && sample.topic < loaded.kb.topic_count;
}

std::vector<Diagnostic> check_sample_questions(const LoadedKb& loaded) {
  return run_sample_questions(loaded).findings;
}

SampleQuestionRun run_sample_questions(const LoadedKb& loaded) {
  SampleQuestionRun run;
  std::vector<Diagnostic>& findings = run.findings;
  const PhraseIndex index(loaded.kb);
  const std::vector<std::string_view> templates = reply_templates(loaded.kb);
  SampleQuestionWalk walk;
  for (const KbLine& kb_line : loaded.lines) {
    std::optional<SampleQuestion> found = walk.next(kb_line);
    if (!found) continue;
    const SampleQuestion& sample = *found;
    if (!sample_topic_loaded(loaded, sample)) continue;
    // Keys that are all zero bytes, or none, leave the line empty: Enter at
    // its start is ignored, and nothing is asked.
    if (sample.typed.find_first_not_of('\0') == std::string_view::npos) continue;
    SampleAnswer answer = ask(loaded, index, sample);
    if (!answer.line) continue;
    const std::string& line = *answer.line;
    ++run.asked;
    run.outcomes.push_back(
        {sample.line, line, answer.question_text, std::nullopt, answer.farewell});
    if (answer.farewell) {
      findings.push_back(
          {sample.line, Severity::Error,
           "sample question " + quoted(line) + " is a farewell word and ends the conversation",
           "farewell words are never matched"});
      continue;
    }
    const std::optional<TopicChoice>& chosen = answer.choice;
    run.outcomes.back().chosen = chosen;
    // Asked right after a reply whose template the context names: a topic
    // whose context begins no reply of the file never answers it.
    const Slot& context = loaded.kb.topics[sample.topic].context;
    if (chosen && chosen->topic == sample.topic && !begins_a_reply(context, templates)) {
      findings.push_back(
          {sample.line, Severity::Error,
           "sample question " + quoted(line) + " reaches " + topic_at(loaded, sample.topic) +
               " only right after a reply its context " + quoted(*context) +
               " fits, and no reply of the knowledge base begins so: the topic never answers it",
           "give the context the start of a reply", loaded.topics[sample.topic].context_line});
      continue;
    }
    if (chosen && chosen->topic == sample.topic) {
      ++run.passed;
      run.outcomes.back().passed = true;
      continue;
    }
    std::string last_template = context ? *context : std::string();
    std::optional<PassReason> reason =
        why_passed_over(loaded.kb, sample.topic, last_template, answer.search_text);
    std::string hint = reason ? std::string("this topic: ") + describe(*reason)
                              : std::string("an earlier topic wins");
    std::string message =
        "sample question " + quoted(line) +
        (chosen ? " is taken by " + taken_by(loaded, *chosen, answer.question_text)
                : std::string(" is taken by no topic")) +
        ", not by " + topic_at(loaded, sample.topic);
    findings.push_back({sample.line, Severity::Error, message, hint});
  }
  return run;
}

}  // namespace mirdlek
