// choose_topic at its worst: 800 topics of a keyword and ten aliases each,
// and 70-character questions that hold none of the 8,800 phrases, so every
// phrase is looked for. The baseline searches the same phrases in the same
// order with strstr, one call per phrase.
//
// Then a whole turn as the program takes it, on a realistic 800-topic
// knowledge base: from the Enter that ends the question to the first
// character of the reply, so the normalisation, both log entries (written
// to a real file), the matching and the expansion are all inside it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/session.h"
#include "conversation/startup.h"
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

// The in-memory console with a stopwatch: started when the key that ends
// a question is read, stopped by the first character after the reply
// prompt's "> ". Waits cost nothing here, so only the work is timed.
class TurnTimer : public mirdlek::MemoryBackend {
 public:
  mirdlek::Key next_key() override {
    mirdlek::Key key = MemoryBackend::next_key();
    if (key.kind == mirdlek::Key::Kind::Byte && key.code == '\r') {
      started_ = mirdlek::bench::now_seconds();
      timing_ = true;
      previous_ = 0;
    }
    return key;
  }
  void output(unsigned char c, bool) override {
    if (!timing_) return;
    if (prompt_seen_) {
      turns_.push_back(mirdlek::bench::now_seconds() - started_);
      timing_ = prompt_seen_ = false;
      return;
    }
    prompt_seen_ = previous_ == '>' && c == ' ';
    previous_ = c;
  }
  const std::vector<double>& turns() const { return turns_; }

 private:
  double started_ = 0;
  bool timing_ = false, prompt_seen_ = false;
  unsigned char previous_ = 0;
  std::vector<double> turns_;
};

constexpr int kTurnsPerRun = 200;

const mirdlek::bench::RealisticKb& realistic() {
  static const auto kb = mirdlek::bench::realistic_kb(kTurnsPerRun);
  return kb;
}

// One whole run of the program on the in-memory console: start-up, the
// greeting, then every question, until the keys run out.
std::vector<double> timed_turns(const std::string& dir) {
  TurnTimer timer;
  for (const std::string& question : realistic().questions) timer.push_keys(question + "\r");
  mirdlek::Console console(timer);
  auto state = std::make_unique<Conversation>();
  mirdlek::ConversationLog log;
  mirdlek::Session session{*state, console, log};
  mirdlek::bench::in_directory(dir, [&session] {
    try {
      mirdlek::start_up(session);
    } catch (const mirdlek::RunEnded&) {
    }
  });
  return timer.turns();
}

void BM_WholeTurn(benchmark::State& bench) {
  mirdlek::bench::ScratchDir dir("turn");
  mirdlek::bench::write_file(dir.file("mirdlek.dat"), realistic().text);
  double slowest = 0;
  for (auto _ : bench) {
    std::vector<double> turns = timed_turns(dir.path());
    if (turns.size() != kTurnsPerRun) {
      bench.SkipWithError("not every question was answered");
      break;
    }
    double total = 0;
    for (double turn : turns) total += turn;
    slowest = std::max(slowest, *std::max_element(turns.begin(), turns.end()));
    bench.SetIterationTime(total / static_cast<double>(turns.size()));
  }
  bench.counters["slowest_us"] = slowest * 1e6;
}
BENCHMARK(BM_WholeTurn)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  namespace bench = mirdlek::bench;
  auto results = bench::run_benchmarks(argc, argv);
  double choose = results.seconds("BM_ChooseTopicMatchingNothing");
  double strstr_scan = results.seconds("BM_StrstrBaseline");
  double ratio = choose / strstr_scan;
  bench::table_row("choose_topic, 800x11 phrases, no match", bench::format_seconds(choose),
                   "strstr " + bench::format_seconds(strstr_scan), ratio, "<= 0.25x strstr",
                   ratio <= 0.25);
  double turn = results.seconds("BM_WholeTurn");
  double slowest = results.counter("BM_WholeTurn", "slowest_us") * 1e-6;
  bench::table_row("Turn, Enter to first reply character", bench::format_seconds(turn),
                   "slowest " + bench::format_seconds(slowest), NAN, "<= 100 us (mean)",
                   turn <= 100e-6);
  benchmark::Shutdown();
  return 0;
}
