// The knowledge base in memory: topics, greetings and no-match replies.
//
// A slot either holds a text or is absent (std::nullopt). An empty text is
// present and behaves differently from an absent slot in matching and in the
// choice of replies, so the two are never folded together.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mirdlek {

constexpr int kTopicCapacity = 800;    // topic records in the TopicTable
constexpr int kAliasCapacity = 10;     // alias slots per topic
constexpr int kResponseCapacity = 10;  // response slots per topic
constexpr int kGreetingCapacity = 50;  // GreetingList slots
constexpr int kNoMatchCapacity = 100;  // NoMatchList slots
constexpr int kMaxStoredText = 998;    // longest text a loaded line can give

// Written over the first character of a response once it has been given.
constexpr char used_marker = 1;

using Slot = std::optional<std::string>;

struct Topic {
  Slot context;                                   // absent: always eligible
  Slot keyword;                                   // present in every loaded topic; may be empty
  std::array<Slot, kAliasCapacity> aliases;       // filled from slot 0 upward, no gaps
  std::array<Slot, kResponseCapacity> responses;  // slot i is line i of the response block
};

using TopicTable = std::vector<Topic>;  // kTopicCapacity records once created
using GreetingList = std::array<Slot, kGreetingCapacity>;
using NoMatchList = std::array<Slot, kNoMatchCapacity>;

struct KnowledgeBase {
  TopicTable topics;           // created empty at start-up, before anything is shown
  int16_t topic_count = 0;     // complete topic records loaded, 0 to 800
  GreetingList greetings;      // opening greetings
  int16_t greeting_count = 0;  // as declared by the greeting block
  NoMatchList nomatches;       // replies for questions no topic takes
  int16_t nomatch_count = 0;   // as declared by the last no-match block
};

// Gives `topics` its kTopicCapacity empty records. Throws std::bad_alloc.
void create_topic_table(KnowledgeBase& kb);

}  // namespace mirdlek
