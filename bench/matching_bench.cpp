// choose_topic at its worst: 800 topics of a keyword and ten aliases each,
// and 70-character questions that hold none of the 8,800 phrases, so every
// phrase is looked for. The baseline searches the same phrases in the same
// order with strstr, one call per phrase.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "conversation/state.h"
#include "conversation/topic_matching.h"

namespace {

using mirdlek::Conversation;
using mirdlek::Slot;
using mirdlek::Topic;

std::string random_word(std::mt19937& rng, int min_length, int max_length) {
  std::uniform_int_distribution<int> length(min_length, max_length);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string word(length(rng), ' ');
  for (char& c : word) c = static_cast<char>(letter(rng));
  return word;
}

// Phrases as a knowledge base writes them: words, some with the blanks
// that make them match whole words only.
std::string random_phrase(std::mt19937& rng) {
  std::string phrase = random_word(rng, 3, 8);
  if (rng() % 3 == 0) phrase.append(" ").append(random_word(rng, 2, 6));
  if (rng() % 2 == 0) phrase = std::string(" ").append(phrase).append(" ");
  return phrase;
}

std::string random_question(std::mt19937& rng) {
  std::string question;
  while (question.size() < 70) question.append(random_word(rng, 2, 9)).append(" ");
  question.resize(70);
  return question.append(" ");
}

struct Workload {
  std::unique_ptr<Conversation> state = std::make_unique<Conversation>();
  std::vector<std::string> questions;

  bool matches_any_phrase(const std::string& question) const {
    for (int i = 0; i < state->kb.topic_count; ++i) {
      const Topic& topic = state->kb.topics[i];
      if (question.find(*topic.keyword) != std::string::npos) return true;
      for (const Slot& alias : topic.aliases)
        if (question.find(*alias) != std::string::npos) return true;
    }
    return false;
  }

  Workload() {
    std::mt19937 rng(20240307);
    mirdlek::create_topic_table(state->kb);
    for (Topic& topic : state->kb.topics) {
      topic.keyword = random_phrase(rng);
      for (Slot& alias : topic.aliases) alias = random_phrase(rng);
      topic.responses[0] = "An answer.";
    }
    state->kb.topic_count = mirdlek::kTopicCapacity;
    while (questions.size() < 64) {
      std::string question = random_question(rng);
      if (!matches_any_phrase(question)) questions.push_back(question);
    }
  }
};

const Workload& workload() {
  static const Workload shared;
  return shared;
}

void BM_ChooseTopicMatchingNothing(benchmark::State& bench) {
  const Workload& w = workload();
  Conversation& state = *w.state;
  size_t next = 0;
  for (auto _ : bench) {
    const std::string& question = w.questions[next++ % w.questions.size()];
    state.question_text = question;
    auto chosen = mirdlek::choose_topic(state, question);
    benchmark::DoNotOptimize(chosen);
    if (chosen) bench.SkipWithError("a question matched");
  }
}
BENCHMARK(BM_ChooseTopicMatchingNothing);

// The same scan with one strstr per phrase, in file order.
int strstr_scan(const Conversation& state, const char* question) {
  for (int i = 0; i < state.kb.topic_count; ++i) {
    const Topic& topic = state.kb.topics[i];
    if (std::strstr(question, topic.keyword->c_str())) return i;
    for (const Slot& alias : topic.aliases)
      if (alias && std::strstr(question, alias->c_str())) return i;
  }
  return -1;
}

void BM_StrstrBaseline(benchmark::State& bench) {
  const Workload& w = workload();
  size_t next = 0;
  for (auto _ : bench) {
    const std::string& question = w.questions[next++ % w.questions.size()];
    int chosen = strstr_scan(*w.state, question.c_str());
    benchmark::DoNotOptimize(chosen);
    if (chosen >= 0) bench.SkipWithError("a question matched");
  }
}
BENCHMARK(BM_StrstrBaseline);

}  // namespace

BENCHMARK_MAIN();
