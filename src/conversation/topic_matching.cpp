#include "conversation/topic_matching.h"

#include <algorithm>
#include <bitset>

namespace mirdlek {

namespace {

// A stored text ends at its first zero byte, as it would in the C buffers
// the tables stand for.
std::string_view terminated(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

char fold_case(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares at most count characters, stopping at the end of either text as
// a terminated text would; a negative count compares without limit.
bool equal_ignoring_case(std::string_view a, std::string_view b, long count) {
  for (size_t i = 0; count < 0 || i < static_cast<size_t>(count); ++i) {
    char x = i < a.size() ? fold_case(a[i]) : '\0';
    char y = i < b.size() ? fold_case(b[i]) : '\0';
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// The context rule: all but the last character of the shorter of the two
// texts is compared, the previous template counting as one character
// longer than the context when they have the same length. An empty template
// counts as unlimited, so only a one-character context fits it.
bool context_fits(const Slot& context, std::string_view last_template) {
  if (!context) return true;
  std::string_view wanted = terminated(*context);
  std::string_view previous = terminated(last_template).substr(0, kLastTemplateUsed);
  long t = static_cast<long>(previous.size());
  long c = static_cast<long>(wanted.size());
  long count = t - 1;
  if (t == 0 || c < t - 1) count = c - 1;
  return equal_ignoring_case(wanted, previous, count);
}

// The character pairs a question holds. A phrase with a pair the question
// lacks cannot occur in it, which settles most phrases without a search.
class PairFilter {
 public:
  explicit PairFilter(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) pairs_.set(pair(text[i], text[i + 1]));
  }

  // False only when the phrase certainly does not occur in the text.
  bool may_hold(const std::string& phrase) const {
    const char* p = phrase.c_str();
    if (p[0] == '\0') return true;
    for (; p[1] != '\0'; ++p)
      if (!pairs_.test(pair(p[0], p[1]))) return false;
    return true;
  }

 private:
  static size_t pair(char a, char b) {
    return static_cast<size_t>(static_cast<unsigned char>(a)) << 8 | static_cast<unsigned char>(b);
  }
  std::bitset<65536> pairs_;
};

struct Found {
  size_t position;
  size_t length;
};

std::optional<Found> find_phrase(const Slot& phrase, std::string_view search_text,
                                 const PairFilter& filter) {
  if (!phrase || !filter.may_hold(*phrase)) return std::nullopt;
  std::string_view wanted = terminated(*phrase);
  size_t position = search_text.find(wanted);
  if (position == std::string_view::npos) return std::nullopt;
  return Found{position, wanted.size()};
}

// The keyword first, then the aliases in slot order; the first found counts.
std::optional<Found> find_topic_phrase(const Topic& topic, std::string_view search_text,
                                       const PairFilter& filter) {
  if (auto found = find_phrase(topic.keyword, search_text, filter)) return found;
  for (const Slot& alias : topic.aliases)
    if (auto found = find_phrase(alias, search_text, filter)) return found;
  return std::nullopt;
}

// The phrase as the user typed it: the same place in the question in its
// own capitals and small letters.
std::string typed_phrase(std::string_view question_text, Found found) {
  std::string_view question = terminated(question_text);
  size_t length = std::min(found.length, static_cast<size_t>(kMatchedKeywordCapacity - 1));
  if (found.position >= question.size()) return {};
  return std::string(question.substr(found.position, length));
}

}  // namespace

bool topic_has_responses(const KnowledgeBase& kb, int topic_index) {
  if (topic_index < 0 || topic_index >= static_cast<int>(kb.topics.size())) return false;
  const Topic& topic = kb.topics[topic_index];
  return std::any_of(topic.responses.begin(), topic.responses.end(),
                     [](const Slot& response) { return response && response->c_str()[0] != '\0'; });
}

std::optional<int> choose_topic(Conversation& state, std::string_view search_text) {
  search_text = terminated(search_text);
  const PairFilter filter(search_text);
  const KnowledgeBase& kb = state.kb;
  int count = std::min<int>(kb.topic_count, static_cast<int>(kb.topics.size()));
  for (int index = 0; index < count; ++index) {
    const Topic& topic = kb.topics[index];
    if (!context_fits(topic.context, state.last_template)) continue;
    // A topic with nothing to say is passed over whichever phrase is found.
    if (!topic_has_responses(kb, index)) continue;
    if (auto found = find_topic_phrase(topic, search_text, filter)) {
      state.matched_keyword = typed_phrase(state.question_text, *found);
      return index;
    }
  }
  return std::nullopt;
}

}  // namespace mirdlek
