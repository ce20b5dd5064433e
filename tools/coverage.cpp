/*
 * Keeps sets of the topics, phrases, responses, no-match replies and context links that questions
 * have reached, and compares them with what the knowledge base holds. The two add methods fill the
 * sets, from sample questions directly and from tests turn by turn through reach_turn; nothing is
 * removed, so calls add up in either order. summary, unreached, topic_hint and report only read
 * the sets, so they tell of what was added before them. A link is stored as the text of the
 * previous reply with the index of the follow-up, and reply_sources gathers the replies to compare
 * it with.
 */
#include "coverage.h"

#include <algorithm>
#include <map>

#include "conversation/question_cycle.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/numbering.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// The file line of a text the loader read: by role, topic and slot.
int line_of(const LoadedKb& loaded, LineRole role, int topic, int slot) {
  // A topic below zero matches any topic, for texts that belong to none. The first fitting line
  // wins, and each call scans the lines from the top.
  for (const KbLine& line : loaded.lines)
    if (line.role == role && (topic < 0 || line.topic == topic) && line.slot == slot)
      return line.line_number;
  // Zero stands for a text that has no line.
  return 0;
}

// Every reply a follow-up may come after: its template, where it stands,
// and its name.
struct ReplySource {
  // A view, not a copy: a source must not outlive the LoadedKb it was made from.
  std::string_view text;
  int line = 0;
  std::string name;
};

std::vector<ReplySource> reply_sources(const LoadedKb& loaded) {
  const KnowledgeBase& kb = loaded.kb;
  std::vector<ReplySource> sources;
  // The cap keeps a count above kGreetingCapacity from indexing past the slots; a count of zero or
  // less adds no greeting.
  for (int i = 0; i < std::min<int>(kb.greeting_count, kGreetingCapacity); ++i)
    if (kb.greetings[i])
      sources.push_back({*kb.greetings[i], line_of(loaded, LineRole::Greeting, -1, i),
                         greeting_name(i) + " (line " +
                             std::to_string(line_of(loaded, LineRole::Greeting, -1, i)) + ")"});
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    if (kb.nomatches[i])
      sources.push_back({*kb.nomatches[i], line_of(loaded, LineRole::NoMatch, -1, i),
                         nomatch_name(i) + " (line " +
                             std::to_string(line_of(loaded, LineRole::NoMatch, -1, i)) + ")"});
  // No response count is consulted here: all slots are tried and the empty ones passed over.
  for (int t = 0; t < kb.topic_count; ++t)
    for (int slot = 0; slot < kResponseCapacity; ++slot)
      if (const Slot& response = kb.topics[t].responses[slot]; response) {
        int line = line_of(loaded, LineRole::Response, t, slot);
        sources.push_back({*response, line,
                           response_name(slot) + " (line " + std::to_string(line) + ") of " +
                               topic_number_name(t) + " " + topic_name(loaded, t)});
      }
  // The program's own reply stands on no line of the file, hence the 0, but a context can fit it
  // too and then makes a link like any other.
  std::string_view nothing_left = kNothingLeftReply;
  sources.push_back({nothing_left, 0, "the reply after every response is given"});
  return sources;
}

bool is_follow_up(const KnowledgeBase& kb, int topic) {
  return kb.topics[topic].context.has_value();
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// "2", "2-3" or "2, 4-5": response numbers in runs.
std::string number_runs(const std::vector<int>& numbers) {
  std::string text;
  // The numbers must ascend for runs to be found. With 2, 3, 4, 6 the first pass moves j to the 4
  // and writes "2–4", then i continues at the 6 and adds ", 6". An empty list gives an empty text.
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(numbers[i]);
    if (j > i) text += "\u2013" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

}  // namespace

// Only a reference is kept, so the knowledge base must outlive this object.
Coverage::Coverage(const LoadedKb& loaded) : loaded_(loaded) {}

void Coverage::add_sample_questions() {
  for (const SampleOutcome& sample : run_sample_questions(loaded_).outcomes) {
    // A sample that did not pass reaches nothing, and the dereference of chosen below relies on
    // this check.
    if (!sample.passed) continue;
    const TopicChoice& choice = *sample.chosen;
    topics_.insert(choice.topic);
    phrases_.insert({choice.topic, choice.found.phrase});
    // The first filled slot is the one counted: with slot 0 empty and slots 1 and 2 filled, slot 1
    // is recorded and the loop stops.
    for (int slot = 0; slot < kResponseCapacity; ++slot)
      if (loaded_.kb.topics[choice.topic].responses[slot]) {
        responses_.insert({choice.topic, slot});
        break;
      }
  }
}

void Coverage::add_tests(const ConversationTests& tests, LocalTime start) {
  for (const TestConversation& conversation : tests.conversations) {
    std::vector<std::string> questions;
    for (const TestTurn& turn : conversation.turns) questions.push_back(turn.question);
    // The expectations are not looked at here, so a conversation that differs from its test still
    // counts for what it reaches.
    for (const TurnRecord& turn : converse_questions(loaded_, questions, start)) reach_turn(turn);
  }
}

void Coverage::reach_turn(const TurnRecord& turn) {
  // This comes before the return below, because a turn without a chosen topic can still have given
  // a no-match reply.
  if (turn.nomatch) nomatches_.insert(*turn.nomatch);
  if (!turn.choice) return;
  int topic = turn.choice->topic;
  topics_.insert(topic);
  phrases_.insert({topic, turn.choice->found.phrase});
  // A chosen topic need not have given a response of its own; its topic and phrase count all the
  // same.
  if (turn.response) responses_.insert({topic, *turn.response});
  // The unexpanded template is stored, since reply_sources holds unexpanded texts too and the two
  // are compared for equality.
  if (is_follow_up(loaded_.kb, topic)) links_.insert({turn.previous_template, topic});
}

// The replies the topic's context fits, each a link to be reached.
std::vector<std::pair<int, std::string>> Coverage::links_of(int topic) const {
  std::vector<std::pair<int, std::string>> links;
  const Slot& context = loaded_.kb.topics[topic].context;
  if (!context) return links;
  for (const ReplySource& source : reply_sources(loaded_)) {
    if (!context_fits(context, source.text)) continue;
    // Links are told apart by text alone: if responses 1 and 2 of a topic read the same and the
    // follow-up was reached after response 2, neither link is listed.
    if (links_.contains({std::string(source.text), topic})) continue;
    links.push_back({source.line, source.name});
  }
  return links;
}

Coverage::Summary Coverage::summary() const {
  Summary summary;
  const KnowledgeBase& kb = loaded_.kb;
  // Gathered once before the loop, because line_of scans the file's lines for each reply.
  std::vector<ReplySource> sources = reply_sources(loaded_);
  for (int t = 0; t < kb.topic_count; ++t) {
    ++summary.topics.all;
    // contains gives true or false, which adds 1 or 0.
    summary.topics.reached += topics_.contains(t);
    for (int slot = 0; slot < kResponseCapacity; ++slot) {
      if (!kb.topics[t].responses[slot]) continue;
      ++summary.responses.all;
      summary.responses.reached += responses_.contains({t, slot});
    }
    for (int alias = 0; alias < kAliasCapacity; ++alias) {
      if (!kb.topics[t].aliases[alias]) continue;
      ++summary.aliases.all;
      summary.aliases.reached += phrases_.contains({t, alias});
    }
    if (!is_follow_up(kb, t)) continue;
    for (const ReplySource& source : sources) {
      if (!context_fits(kb.topics[t].context, source.text)) continue;
      // Each pair of follow-up and fitting reply counts: a context that fits three replies adds 3
      // here, even if their texts are equal.
      ++summary.links.all;
      summary.links.reached += links_.contains({std::string(source.text), t});
    }
  }
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i) {
    if (!kb.nomatches[i]) continue;
    ++summary.nomatches.all;
    summary.nomatches.reached += nomatches_.contains(i);
  }
  return summary;
}

std::vector<Coverage::Part> Coverage::unreached() const {
  std::vector<Part> parts;
  const KnowledgeBase& kb = loaded_.kb;
  for (int t = 0; t < kb.topic_count; ++t) {
    std::string topic = topic_reference(loaded_, t);
    int keyword_line = loaded_.topics[static_cast<size_t>(t)].keyword_line;
    // An unreached topic is reported once, at its keyword. Its responses and aliases are held back
    // below, as they would only repeat the finding, but its links are still listed.
    if (!topics_.contains(t)) parts.push_back({keyword_line, topic});
    for (int slot = 0; slot < kResponseCapacity; ++slot)
      if (kb.topics[t].responses[slot] && topics_.contains(t) && !responses_.contains({t, slot}))
        parts.push_back(
            {line_of(loaded_, LineRole::Response, t, slot), response_name(slot) + " of " + topic});
    bool phrase_reached = std::any_of(phrases_.begin(), phrases_.end(),
                                      [t](const auto& phrase) { return phrase.first == t; });
    for (int alias = 0; alias < kAliasCapacity; ++alias)
      if (kb.topics[t].aliases[alias] && phrase_reached && !phrases_.contains({t, alias}))
        parts.push_back({line_of(loaded_, LineRole::Alias, t, alias),
                         alias_name(alias) + " " + quoted(*kb.topics[t].aliases[alias]) + " of " +
                             topic + ", while another phrase of the topic is reached"});
    // These parts carry the line of the follow-up's context, where the link is made; the line of
    // the reply is found only in its name.
    for (const auto& [line, source] : links_of(t))
      parts.push_back({loaded_.topics[static_cast<size_t>(t)].context_line,
                       "the link to " + topic + " after " + source});
  }
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    if (kb.nomatches[i] && !nomatches_.contains(i))
      parts.push_back({line_of(loaded_, LineRole::NoMatch, -1, i), nomatch_name(i)});
  // Links of one topic share a line, so a stable sort is needed to keep them in the order of
  // reply_sources.
  std::stable_sort(parts.begin(), parts.end(),
                   [](const Part& a, const Part& b) { return a.line < b.line; });
  return parts;
}

std::string Coverage::topic_hint(int topic, std::string_view by, bool later_responses) const {
  const KnowledgeBase& kb = loaded_.kb;
  std::string none = "no " + std::string(by) + " reaches ";
  // Nothing finer is worth naming when the topic itself was never chosen.
  if (!topics_.contains(topic)) return none + "this topic";
  std::vector<int> responses;
  for (int slot = 0; slot < kResponseCapacity; ++slot)
    if (kb.topics[topic].responses[slot] && !responses_.contains({topic, slot}) &&
        (later_responses || responses.empty()))
      responses.push_back(entry_number(slot));
  if (!later_responses) responses.clear();
  std::vector<int> aliases;
  for (int alias = 0; alias < kAliasCapacity; ++alias)
    if (kb.topics[topic].aliases[alias] && !phrases_.contains({topic, alias}))
      aliases.push_back(entry_number(alias));
  bool phrase_reached = std::any_of(phrases_.begin(), phrases_.end(),
                                    [topic](const auto& phrase) { return phrase.first == topic; });
  // The same rule as in unreached: an alias is named only when another phrase of the topic was
  // reached.
  if (!phrase_reached) aliases.clear();
  std::vector<std::string> parts;
  if (!responses.empty())
    parts.push_back((responses.size() == 1 ? "response " : "responses ") + number_runs(responses));
  if (!aliases.empty())
    parts.push_back((aliases.size() == 1 ? "alias " : "aliases ") + number_runs(aliases));
  size_t links = links_of(topic).size();
  if (links) parts.push_back(plural(static_cast<int>(links), "context link", "context links"));
  // The opening words are added only after this check, so a caller can test for an empty hint.
  if (parts.empty()) return "";
  std::string hint = none;
  // The last two parts are joined by "or", earlier ones by commas: "responses 2–3, alias 1 or 2
  // context links".
  for (size_t i = 0; i < parts.size(); ++i)
    hint += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + parts[i];
  return hint;
}

std::string Coverage::report(std::string_view file_name, std::string_view by) const {
  Summary counts = summary();
  auto line = [](std::string_view what, const Count& count) {
    std::string text = "  " + std::string(what);
    // Pads to column 20 so that the counts line up. The longest name, "no-match replies", takes 18
    // with its indent; resize would cut a name that takes more than 20.
    text.resize(20, ' ');
    return text + std::to_string(count.reached) + " of " + std::to_string(count.all) + " reached\n";
  };
  std::string text = "Coverage by " + std::string(by) + ":\n";
  text += line("topics", counts.topics);
  text += line("responses", counts.responses);
  text += line("aliases", counts.aliases);
  text += line("context links", counts.links);
  text += line("no-match replies", counts.nomatches);
  std::vector<Part> parts = unreached();
  text += parts.empty() ? "Everything is reached.\n" : "Not reached:\n";
  for (const Part& part : parts)
    text += escape_text(file_name) + ":" + std::to_string(part.line) + ": " + part.what + "\n";
  return text;
}

}  // namespace mirdlek
