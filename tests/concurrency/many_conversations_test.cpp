// Many conversations at once over one loaded knowledge base: each on its
// own console with its own progress and log, none disturbing another.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/memory_backend.h"
#include "conversation/log_sink.h"
#include "conversation/run.h"
#include "conversation/topic_matching.h"
#include "workdir/knowledge_base_file.h"

namespace mirdlek {
namespace {

constexpr int kConversations = 64;
constexpr int kQuestionsEach = 20;
constexpr int kLoadHour = 9;

const std::string kExample = std::string(MIRDLEK_SOURCE_DIR) + "/examples/mirdlek.dat";

// The example's sample questions, and a few that no topic takes.
std::vector<std::string> question_pool() {
  std::vector<std::string> pool = {"what is the meaning of life", "purple", "tell me a story"};
  std::ifstream file(kExample);
  std::string line;
  while (std::getline(file, line))
    if (line.rfind(";?", 0) == 0) pool.push_back(line.substr(line.find_first_not_of(";? ")));
  return pool;
}

// Conversation n's questions: drawn from the pool by a generator of its
// own, so that the conversations differ from one another. Every fifth
// ends with a farewell, the rest when the keys run out.
std::vector<std::string> questions_of(int n, const std::vector<std::string>& pool) {
  std::vector<std::string> questions;
  uint32_t state = 2654435761u * static_cast<uint32_t>(n + 1);
  for (int i = 0; i < kQuestionsEach; ++i) {
    state = state * 1103515245u + 12345u;
    questions.push_back(pool[(state >> 8) % pool.size()]);
  }
  if (n % 5 == 0) questions.push_back("bye");
  return questions;
}

struct Shared {
  KnowledgeBase kb;
  PhraseIndex phrase_index;
};

const Shared& example() {
  static const Shared shared = [] {
    Shared loaded;
    create_topic_table(loaded.kb);
    KnowledgeBaseFile file(kExample);
    if (!file.open()) ADD_FAILURE() << "cannot read " << kExample;
    file.load(loaded.kb, kLoadHour, [] {});
    loaded.phrase_index = PhraseIndex(loaded.kb);
    return loaded;
  }();
  return shared;
}

// One conversation on the in-memory console; gives the bytes of its log.
std::string log_of_conversation(const Shared& shared, const std::vector<std::string>& questions) {
  MemoryBackend backend;
  for (const std::string& question : questions) backend.push_keys(question + "\r");
  Console console(backend);
  MemoryLog log;
  RunSources sources;
  sources.knowledge_base = &shared.kb;
  sources.phrase_index = &shared.phrase_index;
  sources.log = &log;
  converse(console, sources);
  return log.bytes();
}

TEST(ManyConversations, OverOneKnowledgeBaseEachLogsWhatItLogsAlone) {
  const Shared& shared = example();
  ASSERT_GT(shared.kb.topic_count, 0);
  std::vector<std::string> pool = question_pool();
  ASSERT_GT(pool.size(), 10u);
  std::vector<std::vector<std::string>> questions;
  std::vector<std::string> alone;
  for (int n = 0; n < kConversations; ++n) {
    questions.push_back(questions_of(n, pool));
    alone.push_back(log_of_conversation(shared, questions.back()));
  }

  std::vector<std::string> together(kConversations);
  std::vector<std::thread> threads;
  for (int n = 0; n < kConversations; ++n)
    threads.emplace_back([&, n] { together[n] = log_of_conversation(shared, questions[n]); });
  for (std::thread& thread : threads) thread.join();

  for (int n = 0; n < kConversations; ++n) {
    EXPECT_EQ(together[n], alone[n]) << "conversation " << n;
    EXPECT_NE(alone[n].find("Question> "), std::string::npos)
        << "conversation " << n << " asked nothing";
  }
  // The conversations differ, so that a mix-up between two would show.
  EXPECT_NE(alone[1], alone[2]);
}

}  // namespace
}  // namespace mirdlek
