#include "check_shadowing.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "check_phrases.h"
#include "check_support.h"
#include "conversation/topic_matching.h"
#include "display.h"

namespace mirdlek {

namespace {

// A phrase of `earlier` that occurs inside every phrase of `later`, so that
// wherever `later` is found `earlier` is found too; nullopt when none does.
std::optional<std::string_view> covering_phrase(const std::vector<std::string_view>& earlier,
                                                const std::vector<std::string_view>& later) {
  for (std::string_view candidate : earlier) {
    bool inside_all = std::all_of(later.begin(), later.end(), [candidate](std::string_view p) {
      return p.find(candidate) != std::string_view::npos;
    });
    if (inside_all) return candidate;
  }
  return std::nullopt;
}

// Eligible wherever the later topic is: no context at all, or the same one
// (contexts are compared without regard to the case of a to z).
bool eligible_wherever(const Topic& earlier, const Topic& later) {
  if (!earlier.context) return true;
  return later.context && equal_ignoring_case(*earlier.context, *later.context);
}

// The line that holds `phrase`, a view into one of the topic's slots.
int phrase_line(const LoadedKb& loaded, int topic, std::string_view phrase) {
  const Topic& record = loaded.kb.topics[topic];
  for (int slot = 0; slot < kAliasCapacity; ++slot) {
    const Slot& alias = record.aliases[slot];
    if (!alias || alias->data() != phrase.data()) continue;
    for (const KbLine& line : loaded.lines)
      if (line.role == LineRole::Alias && line.topic == topic && line.slot == slot)
        return line.line_number;
  }
  return loaded.topics[topic].keyword_line;
}

void check_unanswering_topics(const LoadedKb& loaded, Findings& out) {
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    if (topic_has_responses(loaded.kb, i)) continue;
    error(out, loaded.topics[i].keyword_line,
          "topic " + topic_name(loaded, i) + " has no response text and is never chosen",
          "after its count line it needs a response line that is neither empty nor a comment");
  }
}

void check_shadowing(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  std::vector<std::vector<std::string_view>> phrases(kb.topic_count);
  for (int i = 0; i < kb.topic_count; ++i) phrases[i] = findable_phrases(kb.topics[i]);
  for (int later = 0; later < kb.topic_count; ++later) {
    if (phrases[later].empty() || !topic_has_responses(kb, later)) continue;
    for (int earlier = 0; earlier < later; ++earlier) {
      if (!topic_has_responses(kb, earlier)) continue;
      if (!eligible_wherever(kb.topics[earlier], kb.topics[later])) continue;
      auto phrase = covering_phrase(phrases[earlier], phrases[later]);
      if (!phrase) continue;
      int earlier_line = loaded.topics[earlier].keyword_line;
      int phrase_at = phrase_line(loaded, earlier, *phrase);
      std::string where =
          phrase_at == earlier_line ? "" : " (line " + std::to_string(phrase_at) + ")";
      error(out, loaded.topics[later].keyword_line,
            "topic " + topic_name(loaded, later) + " is never chosen: topic " +
                topic_name(loaded, earlier) + " at line " + std::to_string(earlier_line) +
                " comes first, is eligible wherever this one is, and its phrase " +
                quoted(*phrase) + where + " occurs in every phrase of this one",
            "move this topic above line " + std::to_string(earlier_line) +
                ", or give it a phrase that the earlier one's do not cover");
      break;
    }
  }
}

// The empty phrase is found in every question: a topic without context that
// has it takes every question that reaches it, so the no-match replies are
// never given.
void check_catch_all(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  if (kb.nomatch_count <= 0) return;
  for (int i = 0; i < kb.topic_count; ++i) {
    const Topic& topic = kb.topics[i];
    if (topic.context || !topic_has_responses(kb, i)) continue;
    std::vector<std::string_view> phrases = findable_phrases(topic);
    auto empty = std::find(phrases.begin(), phrases.end(), std::string_view());
    if (empty == phrases.end()) continue;
    warning(out, phrase_line(loaded, i, *empty),
            "topic " + topic_name(loaded, i) +
                " has the empty phrase, found in every question: it takes every question that "
                "reaches it, and no no-match reply is ever given",
            "give the phrase some text, or remove the line if it was not meant as a catch-all");
    return;  // the topics after it are reported as never chosen
  }
}

bool has_catch_all(const KnowledgeBase& kb) {
  for (int i = 0; i < kb.topic_count; ++i) {
    const Topic& topic = kb.topics[i];
    if (topic.context || !topic_has_responses(kb, i)) continue;
    std::vector<std::string_view> phrases = findable_phrases(topic);
    if (std::find(phrases.begin(), phrases.end(), std::string_view()) != phrases.end()) return true;
  }
  return false;
}

// Without a no-match reply, the first question that no topic takes ends
// the conversation at once.
void check_nomatch_replies(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    if (kb.nomatches[i]) return;
  if (has_catch_all(kb)) return;
  int line = 1;
  for (const KbLine& read : loaded.lines)
    if (read.role == LineRole::NoMatchCount || (line == 1 && read.role == LineRole::GreetingCount))
      line = read.line_number;
  warning(out, line,
          "there is no no-match reply: the first question that no topic takes ends the "
          "conversation",
          "add a NOMATCH line, a count and that many replies");
}

}  // namespace

std::vector<Diagnostic> shadowing_findings(const LoadedKb& loaded) {
  Findings out;
  check_unanswering_topics(loaded, out);
  check_shadowing(loaded, out);
  check_catch_all(loaded, out);
  check_nomatch_replies(loaded, out);
  return out;
}

}  // namespace mirdlek
