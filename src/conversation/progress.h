// A conversation's progress: everything one conversation changes as it goes
// on, in one plain record. The knowledge base it reads is never changed, so
// any number of conversations, each with a progress of its own, may share
// one loaded knowledge base at the same time.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>

#include "console/clock.h"
#include "knowledge/tables.h"

namespace mirdlek {

// The capacities of the expanded reply (kReplyCapacity), of matched_keyword
// and of the part of last_template that matters (kMatchedKeywordCapacity,
// kLastTemplateUsed) belong to the expansion and the matcher, which apply
// them. A question is at most kQuestionLimit characters and its blank.
constexpr int kQuestionLimit = 70;  // characters the line editor takes for a question

constexpr const char* kAgentName = "Expert";  // shown in capitals
constexpr int16_t kTypingDelayMs = 90;
constexpr int16_t kTypoRarity = 1000;

// Which of a topic's response slots a conversation has given, slot i as bit i.
using ResponsesGiven = std::bitset<kResponseCapacity>;

struct ConversationProgress {
  // One bit per response slot of the topic table, topic by topic: set once
  // the conversation has given that response.
  std::bitset<kTopicCapacity * kResponseCapacity> given_responses;
  // One bit per no-match slot: set once that reply has been given.
  std::bitset<kNoMatchCapacity> used_nomatches;
  std::string agent_name;       // the consultant's name in prompts and the log: EXPERT
  ClockTime clock_time;         // start-up time; refreshed by *TIME*
  std::string question_text;    // latest normalised question, blank appended, user's case
  std::string matched_keyword;  // phrase that chose the latest topic, as the user typed it
  std::string last_template;    // first 300 characters of the latest reply's template
  std::string reply_text;       // the expanded reply being typed out
  std::string previous_reply;   // expanded text of the latest reply, for *LAST*
  int16_t typing_delay = 0;     // milliseconds after each typed character
  int16_t typo_rarity = 0;      // about one typed character in this many is a typo

  // The response slots of one topic that this conversation has given.
  ResponsesGiven responses_given(int topic) const {
    ResponsesGiven given;
    for (int slot = 0; slot < kResponseCapacity; ++slot)
      given[slot] = given_responses[topic * kResponseCapacity + slot];
    return given;
  }
  void mark_response_given(int topic, int slot) {
    given_responses.set(topic * kResponseCapacity + slot);
  }
};

}  // namespace mirdlek
