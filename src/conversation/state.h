// Conversation state: everything that lives for the whole run, in one plain
// struct, so that a test or a tool can hold a conversation of its own.
#pragma once

#include <cstdint>
#include <string>

#include "console/clock.h"
#include "conversation/topic_matching.h"
#include "input/line_editor.h"
#include "knowledge/tables.h"
#include "reply/expand.h"

namespace mirdlek {

// Capacities of the conversation's texts, terminator included: a text held
// in one has at most capacity - 1 characters. kReplyCapacity (the expanded
// reply), kMatchedKeywordCapacity and kLastTemplateUsed belong to the
// expansion and the matcher, which apply them.
// The question is the line the editor holds, so it has the line's capacity.
constexpr int kQuestionCapacity = kLineCapacity;
constexpr int kPreviousReplyCapacity = 1000;
constexpr int kQuestionLimit = 70;  // characters the line editor takes for a question

constexpr const char* kAgentName = "Expert";  // shown in capitals
constexpr int16_t kTypingDelayMs = 90;
constexpr int16_t kTypoRarity = 1000;

struct Conversation {
  std::string agent_name;       // the consultant's name in prompts and the log: EXPERT
  ClockTime clock_time;         // start-up time; refreshed by *TIME*
  std::string question_text;    // latest normalised question, blank appended, user's case
  std::string matched_keyword;  // phrase that chose the latest topic, as the user typed it
  std::string last_template;    // first 300 characters of the latest reply's template
  std::string reply_text;       // the expanded reply being typed out
  std::string previous_reply;   // expanded text of the latest reply, for *LAST*
  int16_t typing_delay = 0;     // milliseconds after each typed character
  int16_t typo_rarity = 0;      // about one typed character in this many is a typo
  KnowledgeBase kb;             // topics, greetings and no-match replies
  PhraseIndex phrase_index;     // the loaded topics' phrases, built as the cycle begins
};

}  // namespace mirdlek
