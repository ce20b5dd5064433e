// choose_topic at its worst: 800 topics of a keyword and ten aliases each,
// and 70-character questions that hold none of the 8,800 phrases. The
// baseline searches the same phrases in the same order with strstr, one
// call per phrase, as a plain scan does. The phrase index's memory is set
// beside the bytes the knowledge base stores.
//
// Then a whole turn as the program takes it, on realistic knowledge bases
// of 800 and of 100 topics: from the Enter that ends the question to the
// first character of the reply, so the normalisation, both log entries
// (written to a real file), the matching and the expansion are all inside
// it. A turn must cost about the same whatever the number of topics.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "conversation/run.h"
#include "conversation/topic_matching.h"
#include "workdir/working_folder.h"

namespace {

// The topics the matcher scans.
struct Conversation {
  mirdlek::KnowledgeBase kb;
};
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
  mirdlek::PhraseIndex index;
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
    index = mirdlek::PhraseIndex(state->kb);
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
  size_t next = 0;
  for (auto _ : bench) {
    const std::string& question = w.questions[next++ % w.questions.size()];
    auto chosen = mirdlek::choose_topic(w.state->kb, w.index, "", question, question);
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

const mirdlek::bench::RealisticKb& realistic(int topics) {
  static const auto kb800 = mirdlek::bench::realistic_kb(kTurnsPerRun, 800);
  static const auto kb100 = mirdlek::bench::realistic_kb(kTurnsPerRun, 100);
  return topics == 100 ? kb100 : kb800;
}

// One whole run of the program on the in-memory console: start-up, the
// greeting, then every question, until the keys run out.
std::vector<double> timed_turns(const std::string& dir, int topics) {
  TurnTimer timer;
  for (const std::string& question : realistic(topics).questions) timer.push_keys(question + "\r");
  mirdlek::Console console(timer);
  mirdlek::bench::in_directory(dir, [&console] {
    mirdlek::WorkingFolder folder;
    mirdlek::RunSources sources = folder.sources();
    mirdlek::converse(console, sources);
  });
  return timer.turns();
}

void whole_turn(benchmark::State& bench, int topics) {
  mirdlek::bench::ScratchDir dir("turn");
  mirdlek::bench::write_file(dir.file("mirdlek.dat"), realistic(topics).text);
  double slowest = 0;
  for (auto _ : bench) {
    std::vector<double> turns = timed_turns(dir.path(), topics);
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
void BM_WholeTurn800(benchmark::State& bench) {
  whole_turn(bench, 800);
}
void BM_WholeTurn100(benchmark::State& bench) {
  whole_turn(bench, 100);
}
BENCHMARK(BM_WholeTurn800)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeTurn100)->UseManualTime()->Iterations(20)->Unit(benchmark::kMicrosecond);

// The bytes the knowledge base stores: every text with its terminator.
size_t stored_bytes(const mirdlek::KnowledgeBase& kb) {
  size_t bytes = 0;
  auto add = [&bytes](const Slot& text) {
    if (text) bytes += text->size() + 1;
  };
  for (const Topic& topic : kb.topics) {
    add(topic.context);
    add(topic.keyword);
    for (const Slot& alias : topic.aliases) add(alias);
    for (const Slot& response : topic.responses) add(response);
  }
  for (const Slot& greeting : kb.greetings) add(greeting);
  for (const Slot& nomatch : kb.nomatches) add(nomatch);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  namespace bench = mirdlek::bench;
  auto results = bench::run_benchmarks(argc, argv);
  double choose = results.seconds("BM_ChooseTopicMatchingNothing");
  double strstr_scan = results.seconds("BM_StrstrBaseline");
  double ratio = choose / strstr_scan;
  bench::table_row("choose_topic, 800x11 phrases, no match", bench::format_seconds(choose),
                   "strstr " + bench::format_seconds(strstr_scan), ratio, "<= 0.1x strstr",
                   ratio <= 0.1);
  const Workload& w = workload();
  double index_bytes = static_cast<double>(w.index.memory_bytes());
  double stored = static_cast<double>(stored_bytes(w.state->kb));
  bench::table_row("Phrase index memory, 800x11 phrases",
                   std::to_string(static_cast<long>(index_bytes)) + " B",
                   "stored " + std::to_string(static_cast<long>(stored)) + " B",
                   index_bytes / stored, "<= 0.3x stored", index_bytes <= 0.3 * stored);
  double turn800 = results.seconds("BM_WholeTurn800");
  double turn100 = results.seconds("BM_WholeTurn100");
  double slowest = results.counter("BM_WholeTurn800", "slowest_us") * 1e-6;
  bench::table_row(
      "Turn on 800 topics, Enter to first reply character",
      bench::format_seconds(turn800) + " (slowest " + bench::format_seconds(slowest) + ")",
      "100 topics " + bench::format_seconds(turn100), turn800 / turn100, "<= 2x 100 topics",
      turn800 <= 2 * turn100);
  benchmark::Shutdown();
  return 0;
}
