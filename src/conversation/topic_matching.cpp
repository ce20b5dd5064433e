#include "conversation/topic_matching.h"

#include <algorithm>

#include "console/ascii.h"

namespace mirdlek {

namespace {

std::string_view terminated(std::string_view text) {
  return up_to_zero_byte(text);
}

// Compares at most count characters, stopping at the end of either text as
// a terminated text would; a negative count compares without limit.
bool equal_ignoring_case(std::string_view a, std::string_view b, long count) {
  for (size_t i = 0; count < 0 || i < static_cast<size_t>(count); ++i) {
    char x = i < a.size() ? to_capital(a[i]) : '\0';
    char y = i < b.size() ? to_capital(b[i]) : '\0';
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// The phrases of a topic in the order they are looked for.
constexpr int kPhrasesPerTopic = 1 + kAliasCapacity;

std::optional<PhraseFound> find_phrase(const Slot& phrase, int number,
                                       std::string_view search_text) {
  if (!phrase) return std::nullopt;
  std::string_view wanted = terminated(*phrase);
  size_t position = search_text.find(wanted);
  if (position == std::string_view::npos) return std::nullopt;
  return PhraseFound{number, position, wanted.size()};
}

int loaded_topics(const KnowledgeBase& kb) {
  return std::min<int>(kb.topic_count, static_cast<int>(kb.topics.size()));
}

// An index entry in sixteen bits: a topic, one of its phrases, and two more
// bits of its piece's hash, which turn away most pieces that only share
// the bucket without the phrase text being looked at.
constexpr int kFingerprintBits = 2;
constexpr int kPhraseBits = 4;
static_assert(kPhrasesPerTopic <= (1 << kPhraseBits));
static_assert(kTopicCapacity <= (1 << (16 - kPhraseBits - kFingerprintBits)));
constexpr unsigned kFingerprintMask = (1u << kFingerprintBits) - 1;

uint16_t entry_of(int topic, int phrase, unsigned fingerprint) {
  return static_cast<uint16_t>((topic << (kPhraseBits + kFingerprintBits)) |
                               ((phrase + 1) << kFingerprintBits) | fingerprint);
}
int topic_of(uint16_t entry) {
  return entry >> (kPhraseBits + kFingerprintBits);
}
int phrase_of(uint16_t entry) {
  return static_cast<int>((entry >> kFingerprintBits) & ((1u << kPhraseBits) - 1)) - 1;
}
unsigned fingerprint_of(uint16_t entry) {
  return entry & kFingerprintMask;
}

// Pieces are up to three characters long: a phrase of one or two characters
// is its own piece, a longer one is represented by one of its trigrams.
constexpr size_t kPieceLength = 3;

// Longer than any question (70 characters typed and a blank appended): a
// phrase this long is never found in one, so it gets no piece, and it is
// looked for only in a search text longer than any question.
constexpr size_t kLongestIndexedPhrase = 71;

// How many of a phrase's trigrams are weighed when its piece is chosen: all
// of a phrase as long as a question, an even spread of a longer one, so
// that the index of a file of long phrases is built as fast as of short ones.
constexpr size_t kTrigramsWeighed = 72;

// The places of the trigrams of a phrase that are weighed.
template <typename Visit>
void for_each_weighed_trigram(std::string_view phrase, Visit visit) {
  if (phrase.size() < kPieceLength) return;
  size_t places = phrase.size() - kPieceLength + 1;
  size_t weighed = std::min(places, kTrigramsWeighed);
  for (size_t j = 0; j < weighed; ++j) {
    size_t at = weighed == places ? j : j * (places - 1) / (weighed - 1);
    visit(phrase.substr(at, kPieceLength));
  }
}

uint32_t trigram_key(std::string_view piece) {
  return static_cast<uint32_t>(static_cast<unsigned char>(piece[0])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(piece[1])) << 8 |
         static_cast<unsigned char>(piece[2]);
}

// How many of the loaded phrases hold each trigram: an open-addressing
// table in one allocation, sized for the trigrams it will be given, since
// it is filled once per load and then only read.
class TrigramCounts {
 public:
  explicit TrigramCounts(size_t trigrams) {
    int bits = 4;
    while ((size_t{1} << bits) < 2 * trigrams) ++bits;
    shift_ = 32 - bits;
    slots_.assign(size_t{1} << bits, Slot{});
  }
  void count(uint32_t key) { ++slot_for(key).holders; }
  int holders(uint32_t key) const {
    for (size_t at = start(key);; at = next(at)) {
      const Slot& slot = slots_[at];
      if (slot.key == key) return slot.holders;
      if (slot.key == kEmpty) return 0;
    }
  }

 private:
  static constexpr uint32_t kEmpty = 0xffffffffu;  // no trigram key has the top byte set
  struct Slot {
    uint32_t key = kEmpty;
    int holders = 0;
  };
  // The top bits of the product, which every bit of the key reaches.
  size_t start(uint32_t key) const { return (key * 2654435761u) >> shift_; }
  size_t next(size_t at) const { return (at + 1) & (slots_.size() - 1); }
  // The key's slot, taken for it when it has none yet.
  Slot& slot_for(uint32_t key) {
    for (size_t at = start(key);; at = next(at)) {
      Slot& slot = slots_[at];
      if (slot.key == key) return slot;
      if (slot.key == kEmpty) {
        slot.key = key;
        return slot;
      }
    }
  }
  std::vector<Slot> slots_;
  int shift_ = 28;
};

// Of the trigrams weighed, the one that the fewest phrases hold, so that
// the questions that reach the phrase by its piece are as few as can be.
std::string_view rarest_piece(std::string_view phrase, const TrigramCounts& counts) {
  if (phrase.size() < kPieceLength) return phrase;
  std::string_view rarest = phrase.substr(0, kPieceLength);
  int fewest = counts.holders(trigram_key(rarest));
  for_each_weighed_trigram(phrase, [&](std::string_view piece) {
    int holders = counts.holders(trigram_key(piece));
    if (holders < fewest) {
      rarest = piece;
      fewest = holders;
    }
  });
  return rarest;
}

template <typename Visit>
void for_each_loaded_phrase(const KnowledgeBase& kb, Visit visit) {
  for (int topic = 0; topic < loaded_topics(kb); ++topic)
    for (int phrase = kKeywordPhrase; phrase < kAliasCapacity; ++phrase)
      if (const Slot& slot = phrase_slot(kb.topics[topic], phrase))
        visit(topic, phrase, terminated(*slot));
}

}  // namespace

const Slot& phrase_slot(const Topic& topic, int phrase) {
  return phrase == kKeywordPhrase ? topic.keyword : topic.aliases[phrase];
}

bool context_fits(const Slot& context, std::string_view last_template) {
  if (!context) return true;
  // All but the last character of the shorter of the two texts is compared,
  // the previous template counting as one character longer than the context
  // when they have the same length. An empty template counts as unlimited,
  // so only a one-character context fits it.
  std::string_view wanted = terminated(*context);
  std::string_view previous = terminated(last_template).substr(0, kLastTemplateUsed);
  long t = static_cast<long>(previous.size());
  long c = static_cast<long>(wanted.size());
  long count = t - 1;
  if (t == 0 || c < t - 1) count = c - 1;
  return equal_ignoring_case(wanted, previous, count);
}

std::optional<PhraseFound> find_topic_phrase(const Topic& topic, std::string_view search_text) {
  search_text = terminated(search_text);
  for (int phrase = kKeywordPhrase; phrase < kAliasCapacity; ++phrase)
    if (auto found = find_phrase(phrase_slot(topic, phrase), phrase, search_text)) return found;
  return std::nullopt;
}

bool topic_has_responses(const Topic& topic, ResponsesGiven given) {
  for (int slot = 0; slot < kResponseCapacity; ++slot) {
    const Slot& response = topic.responses[slot];
    if (response && (response->c_str()[0] != '\0' || given[slot])) return true;
  }
  return false;
}

bool topic_has_responses(const KnowledgeBase& kb, int topic_index, ResponsesGiven given) {
  if (topic_index < 0 || topic_index >= static_cast<int>(kb.topics.size())) return false;
  return topic_has_responses(kb.topics[topic_index], given);
}

std::string typed_phrase(std::string_view question_text, PhraseFound found) {
  std::string_view question = terminated(question_text);
  if (found.position >= question.size()) return {};
  size_t length = std::min(found.length, static_cast<size_t>(kMatchedKeywordCapacity - 1));
  return std::string(question.substr(found.position, length));
}

// The top twelve bits of the piece's hash choose one of the 4096 buckets;
// the next two are its fingerprint.
uint32_t PhraseIndex::hash_of(std::string_view piece) {
  uint32_t key = static_cast<uint32_t>(piece.size()) << 24;
  for (size_t i = 0; i < piece.size(); ++i)
    key |= static_cast<uint32_t>(static_cast<unsigned char>(piece[i])) << (8 * (2 - i));
  return key * 2654435761u;
}
size_t PhraseIndex::bucket_of(uint32_t hash) {
  return hash >> 20;
}
unsigned PhraseIndex::fingerprint_of_hash(uint32_t hash) {
  return (hash >> 18) & kFingerprintMask;
}

PhraseIndex::PhraseIndex(const KnowledgeBase& kb) {
  static_assert(kBuckets == 4096);
  size_t trigrams = 0;
  for_each_loaded_phrase(kb, [&](int, int, std::string_view phrase) {
    if (phrase.size() > kLongestIndexedPhrase) return;
    for_each_weighed_trigram(phrase, [&](std::string_view) { ++trigrams; });
  });
  TrigramCounts holders(trigrams);
  for_each_loaded_phrase(kb, [&](int, int, std::string_view phrase) {
    if (phrase.size() > kLongestIndexedPhrase) return;
    for_each_weighed_trigram(phrase,
                             [&](std::string_view piece) { holders.count(trigram_key(piece)); });
  });
  std::vector<std::pair<uint16_t, uint16_t>> entries;  // bucket, entry
  for_each_loaded_phrase(kb, [&](int topic, int phrase, std::string_view text) {
    if (text.empty()) {
      if (always_.empty() || always_.back() != topic)
        always_.push_back(static_cast<uint16_t>(topic));
      return;
    }
    if (text.size() > kLongestIndexedPhrase) {
      long_.push_back(entry_of(topic, phrase, 0));
      return;
    }
    std::string_view piece = rarest_piece(text, holders);
    piece_lengths_ |= 1u << piece.size();
    uint32_t hash = hash_of(piece);
    entries.emplace_back(static_cast<uint16_t>(bucket_of(hash)),
                         entry_of(topic, phrase, fingerprint_of_hash(hash)));
  });
  std::sort(entries.begin(), entries.end());
  bucket_start_.assign(kBuckets + 1, 0);
  for (const auto& [bucket, entry] : entries) ++bucket_start_[bucket + 1];
  for (size_t b = 0; b < kBuckets; ++b) bucket_start_[b + 1] += bucket_start_[b];
  topics_.reserve(entries.size());
  for (const auto& [bucket, entry] : entries) topics_.push_back(entry);
}

size_t PhraseIndex::memory_bytes() const {
  return sizeof(*this) + always_.capacity() * sizeof(uint16_t) +
         long_.capacity() * sizeof(uint16_t) + bucket_start_.capacity() * sizeof(uint16_t) +
         topics_.capacity() * sizeof(uint16_t);
}

std::vector<int> PhraseIndex::candidates(const KnowledgeBase& kb,
                                         std::string_view search_text) const {
  search_text = terminated(search_text);
  std::vector<int> found(always_.begin(), always_.end());
  // Keeps an entry's topic when the text holds its phrase; a topic not
  // loaded is passed over.
  auto look_for = [&](uint16_t entry) {
    int topic = topic_of(entry);
    if (topic >= loaded_topics(kb)) return;
    if (find_phrase(phrase_slot(kb.topics[topic], phrase_of(entry)), 0, search_text))
      found.push_back(topic);
  };
  for (size_t at = 0; at < search_text.size() && !topics_.empty(); ++at) {
    for (size_t length = 1; length <= kPieceLength && at + length <= search_text.size(); ++length) {
      if (!(piece_lengths_ & (1u << length))) continue;
      uint32_t hash = hash_of(search_text.substr(at, length));
      size_t bucket = bucket_of(hash);
      unsigned fingerprint = fingerprint_of_hash(hash);
      // A bucket holds the pieces of several phrases: each phrase whose
      // fingerprint agrees is looked for itself.
      for (size_t i = bucket_start_[bucket]; i < bucket_start_[bucket + 1]; ++i) {
        if (fingerprint_of(topics_[i]) == fingerprint) look_for(topics_[i]);
      }
    }
  }
  if (search_text.size() > kLongestIndexedPhrase)
    for (uint16_t entry : long_) look_for(entry);
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

std::optional<TopicChoice> choose_topic(const KnowledgeBase& kb, const PhraseIndex& index,
                                        std::string_view last_template,
                                        std::string_view search_text,
                                        std::string_view question_text,
                                        const ConversationProgress* progress) {
  search_text = terminated(search_text);
  for (int topic_index : index.candidates(kb, search_text)) {
    const Topic& topic = kb.topics[topic_index];
    if (!context_fits(topic.context, last_template)) continue;
    // A topic with nothing to say is passed over whichever phrase is found.
    ResponsesGiven given = progress ? progress->responses_given(topic_index) : ResponsesGiven{};
    if (!topic_has_responses(topic, given)) continue;
    if (auto found = find_topic_phrase(topic, search_text))
      return TopicChoice{topic_index, *found, typed_phrase(question_text, *found)};
  }
  return std::nullopt;
}

}  // namespace mirdlek
