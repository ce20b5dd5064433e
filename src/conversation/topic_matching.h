// Topic matching: the first topic, in file order, whose context fits the
// previous reply's template and one of whose phrases occurs in the question
// in capitals answers, provided it has a response text.
//
// The scan order decides which topic wins, so the result is always that of
// the plain scan over every topic. An index built once from the loaded
// topics only spares the scan the phrases that cannot occur in a question.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversation/progress.h"
#include "knowledge/tables.h"

namespace mirdlek {

// Characters of the previous reply's template that the context rule looks at.
constexpr int kLastTemplateUsed = 300;
// Capacity of matched_keyword, terminator included.
constexpr int kMatchedKeywordCapacity = 100;

// The keyword has phrase number kKeywordPhrase; alias slot i has number i.
constexpr int kKeywordPhrase = -1;

// Where a topic's phrase was found in the search text.
struct PhraseFound {
  int phrase = kKeywordPhrase;  // the keyword, or the alias slot
  size_t position = 0;          // of its first occurrence
  size_t length = 0;            // of the phrase as stored, up to a zero byte
};

struct TopicChoice {
  int topic = 0;                // index in the topic table
  PhraseFound found;            // the phrase that chose it
  std::string matched_keyword;  // that phrase as the user typed it
};

// The context rule: whether a topic with this context may answer right
// after a reply given from this template. An absent context always fits.
bool context_fits(const Slot& context, std::string_view last_template);

// The slot of a topic's phrase by its number: the keyword or an alias.
const Slot& phrase_slot(const Topic& topic, int phrase);

// The topic's first phrase found in the search text: the keyword, then the
// aliases in slot order; an empty phrase is found at the start.
std::optional<PhraseFound> find_topic_phrase(const Topic& topic, std::string_view search_text);

// Whether the topic has a response slot holding a non-empty text, or one
// that the conversation has already given (`given`: none, at its start). A
// topic without one is never chosen. A given empty response counts as it
// would once marked with used_marker, so the answer is the same all through
// a conversation.
bool topic_has_responses(const Topic& topic, ResponsesGiven given = {});
// The same by index; false for an index outside the table.
bool topic_has_responses(const KnowledgeBase& kb, int topic_index, ResponsesGiven given = {});

// The phrase as the user typed it: the same place of the question in its
// own capitals and small letters, at most kMatchedKeywordCapacity - 1 long.
std::string typed_phrase(std::string_view question_text, PhraseFound found);

// For each loaded topic, one piece of each of its phrases: a question that
// lacks the piece cannot hold the phrase. Built once the knowledge base is
// loaded; phrases and contexts never change during a run.
class PhraseIndex {
 public:
  PhraseIndex() = default;
  explicit PhraseIndex(const KnowledgeBase& kb);  // over its loaded topics

  // Ascending, without repeats: the topics of `kb` (the table the index was
  // built from) one of whose phrases occurs in the search text. Every topic
  // with such a phrase is among them; the scan needs to look at no other.
  std::vector<int> candidates(const KnowledgeBase& kb, std::string_view search_text) const;
  // Bytes the index holds.
  size_t memory_bytes() const;

 private:
  static constexpr size_t kBuckets = 4096;
  static uint32_t hash_of(std::string_view piece);
  static size_t bucket_of(uint32_t hash);
  static unsigned fingerprint_of_hash(uint32_t hash);

  // Every loaded phrase has one entry: at most 800 topics of 11 phrases,
  // so sixteen bits hold both an entry and an offset.
  std::vector<uint16_t> always_;        // topics with an empty phrase
  std::vector<uint16_t> long_;          // entries of phrases longer than any question
  std::vector<uint16_t> bucket_start_;  // kBuckets + 1 offsets into topics_
  std::vector<uint16_t> topics_;        // per bucket, the entries of its pieces
  unsigned piece_lengths_ = 0;          // bit n set: some piece is n characters long
};

// Chooses the topic that answers, or none. `search_text` is the question in
// capitals, `question_text` the same question as typed; `progress` the
// conversation's, for the responses it has given (null: none given yet).
std::optional<TopicChoice> choose_topic(const KnowledgeBase& kb, const PhraseIndex& index,
                                        std::string_view last_template,
                                        std::string_view search_text,
                                        std::string_view question_text,
                                        const ConversationProgress* progress = nullptr);

}  // namespace mirdlek
