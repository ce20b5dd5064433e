/*
 * Answers an editor's questions by scanning the recorded lines in file order and looking up the
 * tables the loader filled, changing neither. reply_template decides whether a line's text can be
 * given at all; replies_fitting and topics_made_eligible both put its result through context_fits,
 * one from the topic's side and one from the reply's. phrases_taken_earlier pairs phrase_lines
 * with why_passed_over instead. The pointers handed out lead into the LoadedKb, so they hold only
 * while it lives unchanged.
 */
#include "kb/kb_navigation.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "conversation/topic_matching.h"
#include "kb/pass_reason.h"

namespace mirdlek {

namespace {

// The count comes from the file and may be anything: -3 gives 0, so no slot passes, and one above
// the capacity gives the capacity.
int stored_slots(int count, int capacity) {
  return std::clamp(count, 0, capacity);
}

// Whether the no-match line is the last of the file to store its slot: a
// later block's line replaces it, a later block's comment keeps it.
bool last_to_store(const LoadedKb& loaded, const KbLine& line) {
  // The scan has no end test and compares addresses, so `line` must be an element of loaded.lines;
  // a copy of one would run it past the front.
  for (auto at = loaded.lines.rbegin(); &*at != &line; ++at)
    if (at->role == LineRole::NoMatch && at->slot == line.slot) return false;
  return true;
}

const std::string* text_of(const Slot& slot) {
  return slot ? &*slot : nullptr;
}

}  // namespace

std::vector<OutlineEntry> outline(const LoadedKb& loaded) {
  using Kind = OutlineEntry::Kind;
  std::vector<OutlineEntry> entries;
  auto open = [&entries](Kind kind, const KbLine& line) {
    OutlineEntry entry;
    entry.kind = kind;
    entry.topic = kind == Kind::Topic ? line.topic : -1;
    entry.first_line = entry.last_line = entry.name_line = line.line_number;
    entries.push_back(entry);
  };
  for (const KbLine& line : loaded.lines) {
    // A case that ends in break stretches the newest block to this line; one that ends in continue
    // has just opened a block or leaves the last one alone.
    switch (line.role) {
      case LineRole::GreetingCount:
        open(Kind::Greetings, line);
        entries.back().entries = parse_count(line.text);
        continue;
      case LineRole::NoMatchHeader:
        open(Kind::NoMatches, line);
        continue;
      case LineRole::NoMatchCount:
        if (!entries.empty()) entries.back().entries = parse_count(line.text);
        break;
      case LineRole::Context:
        open(Kind::Topic, line);
        continue;
      case LineRole::Keyword:
        if (!entries.empty()) entries.back().name_line = line.line_number;
        break;
      case LineRole::Comment:
        if (line.topic < 0) continue;  // between records
        break;
      default:
        break;
    }
    if (!entries.empty()) entries.back().last_line = line.line_number;
  }
  return entries;
}

std::vector<const KbLine*> lines_at(const LoadedKb& loaded, int file_line) {
  std::vector<const KbLine*> found;
  // The binary search relies on line numbers never falling in reading order; pieces of an
  // over-long line share a number and so lie side by side.
  auto first =
      std::lower_bound(loaded.lines.begin(), loaded.lines.end(), file_line,
                       [](const KbLine& line, int number) { return line.line_number < number; });
  for (auto at = first; at != loaded.lines.end() && at->line_number == file_line; ++at)
    found.push_back(&*at);
  return found;
}

const std::string* reply_template(const LoadedKb& loaded, const KbLine& line) {
  const KnowledgeBase& kb = loaded.kb;
  switch (line.role) {
    case LineRole::Greeting:
      if (line.slot >= stored_slots(kb.greeting_count, kGreetingCapacity)) return nullptr;
      return text_of(kb.greetings[line.slot]);
    case LineRole::NoMatch:
      if (line.slot >= stored_slots(kb.nomatch_count, kNoMatchCapacity)) return nullptr;
      // An earlier no-match line must give null here, because the slot now holds a later line's
      // text.
      return last_to_store(loaded, line) ? text_of(kb.nomatches[line.slot]) : nullptr;
    case LineRole::Response:
      if (line.topic < 0 || line.topic >= kb.topic_count || line.slot >= kResponseCapacity)
        return nullptr;
      return text_of(kb.topics[line.topic].responses[line.slot]);
    default:
      return nullptr;
  }
}

std::vector<const KbLine*> replies_fitting(const LoadedKb& loaded, int topic) {
  std::vector<const KbLine*> replies;
  // The bound is the table's capacity, not topic_count, so a record beyond the count is looked at
  // too if its context is set.
  if (topic < 0 || topic >= kTopicCapacity) return replies;
  const Slot& context = loaded.kb.topics[topic].context;
  if (!context) return replies;
  for (const KbLine& line : loaded.lines) {
    const std::string* text = reply_template(loaded, line);
    if (text && context_fits(context, *text)) replies.push_back(&line);
  }
  return replies;
}

std::vector<int> topics_made_eligible(const LoadedKb& loaded, const KbLine& reply) {
  const std::string* text = reply_template(loaded, reply);
  if (!text) return {};
  return topics_made_eligible(loaded.kb, *text);
}

std::vector<int> topics_made_eligible(const KnowledgeBase& kb, std::string_view template_text) {
  std::vector<int> topics;
  for (int t = 0; t < kb.topic_count; ++t) {
    const Slot& context = kb.topics[t].context;
    if (context && context_fits(context, template_text)) topics.push_back(t);
  }
  return topics;
}

std::vector<const KbLine*> phrase_lines(const LoadedKb& loaded, int topic) {
  std::vector<const KbLine*> lines;
  for (const KbLine& line : loaded.lines)
    if (line.topic == topic && (line.role == LineRole::Keyword || line.role == LineRole::Alias))
      lines.push_back(&line);
  return lines;
}

std::vector<TakenPhrase> phrases_taken_earlier(const LoadedKb& loaded, int topic) {
  std::vector<TakenPhrase> taken;
  const KnowledgeBase& kb = loaded.kb;
  if (topic < 0 || topic >= kb.topic_count) return taken;
  const Topic& record = kb.topics[topic];
  std::string_view after = record.context ? std::string_view(*record.context) : std::string_view();
  for (const KbLine* line : phrase_lines(loaded, topic)) {
    // An alias beyond the room has a line but no stored phrase; the empty Slot makes the loop skip
    // it without reading outside the array.
    const Slot& phrase = line->role == LineRole::Keyword ? record.keyword
                         : line->slot < kAliasCapacity   ? record.aliases[line->slot]
                                                         : Slot();
    if (!phrase) continue;
    for (int earlier = 0; earlier < topic; ++earlier) {
      // A reason means the earlier topic does not answer, so the first one without a reason takes
      // the phrase. If topics 2 and 4 would both answer a phrase of topic 6, only 2 is recorded.
      if (why_passed_over(kb, earlier, after, *phrase)) continue;
      taken.push_back({line->line_number, *phrase, earlier});
      break;
    }
  }
  return taken;
}

}  // namespace mirdlek
