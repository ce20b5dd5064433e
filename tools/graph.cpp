#include "graph.h"

#include <algorithm>
#include <map>
#include <vector>

#include "check/check.h"
#include "check/check_contexts.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "kb/numbering.h"
#include "reply/delivery.h"

namespace mirdlek {

namespace {

std::string topic_node(int topic) {
  std::string node = "t";
  node += std::to_string(topic);
  return node;
}

// A node that edges lead from: a topic, or one of the sources that are not
// topics, which has no topic index.
struct EdgeSource {
  std::string node;
  int topic = -1;
};

EdgeSource topic_source(int topic) {
  return {topic_node(topic), topic};
}

// The topics that some edge leads from or to, by topic index.
using TouchedTopics = std::vector<bool>;

void mark_source(TouchedTopics& touched, const EdgeSource& source) {
  if (source.topic >= 0) touched[source.topic] = true;
}

// The sources with replies that end the conversation, each with the slots
// whose text reaches *BYE*: "1,3".
using EndingSources = std::vector<std::pair<EdgeSource, std::string>>;

// Edges from one source node, each labelled with the slots whose text leads there.
class EdgeSet {
 public:
  void add(int target, const std::string& slot_label) {
    std::string& label = labels_[target];
    if (!label.empty()) label += ",";
    label += slot_label;
  }
  void write(DotGraph& graph, const EdgeSource& from, TouchedTopics& touched) const {
    for (const auto& [target, label] : labels_) {
      graph.add_edge(from.node, topic_node(target), label);
      mark_source(touched, from);
      touched[target] = true;
    }
  }
  bool empty() const { return labels_.empty(); }

 private:
  std::map<int, std::string> labels_;
};

void add_edges(EdgeSet& edges, const KnowledgeBase& kb, const Slot& text,
               const std::string& slot_label) {
  if (!text) return;
  for (int target : topics_made_eligible(kb, *text)) edges.add(target, slot_label);
}

// Characters of a context shown on its topic's node.
constexpr size_t kContextShown = 24;
// Topics without edges stand in rows of this many, not one endless column.
constexpr int kRowLength = 6;

// A topic that no question can ever reach: it has no response text, or its
// context begins no reply.
bool never_answers(const KnowledgeBase& kb, int topic,
                   const std::vector<std::string_view>& templates) {
  if (!topic_has_responses(kb, topic)) return true;
  const Slot& context = kb.topics[topic].context;
  return context && !begins_a_reply(context, templates);
}

std::string topic_label(const LoadedKb& loaded, int t) {
  const Topic& topic = loaded.kb.topics[t];
  std::string label = escape_text(topic.keyword.value_or(""));
  if (topic.context) {
    std::string_view context = *topic.context;
    std::string start(context.substr(0, kContextShown));
    if (context.size() > kContextShown) start += "...";
    label += "\nafter \"" + escape_text(start) + "\"";
  }
  return label + "\nline " + std::to_string(loaded.topics[t].keyword_line);
}

void write_topic(DotGraph& graph, const LoadedKb& loaded, int t, const char* indent) {
  graph.dot += std::string(indent) + topic_node(t) + " [label=" + dot_label(topic_label(loaded, t));
  if (!loaded.kb.topics[t].context) graph.dot += ", style=bold";
  graph.dot += "];\n";
}

// The topics that can answer, and apart from them, in a box of their own,
// the topics that never can.
void write_topics(DotGraph& graph, const LoadedKb& loaded) {
  std::vector<std::string_view> templates = reply_templates(loaded.kb);
  std::vector<int> never;
  for (int t = 0; t < loaded.kb.topic_count; ++t) {
    if (never_answers(loaded.kb, t, templates))
      never.push_back(t);
    else
      write_topic(graph, loaded, t, "  ");
  }
  if (never.empty()) return;
  graph.dot +=
      "  subgraph cluster_never {\n    label=\"never answers\";\n    style=dashed;\n"
      "    node [color=gray, fontcolor=gray];\n";
  for (int t : never) write_topic(graph, loaded, t, "    ");
  graph.dot += "  }\n";
}

// The slots of a list whose text reaches *BYE* when typed: "1,3".
std::string ending_slots(const Slot* slots, int count) {
  std::string ending;
  for (int i = 0; i < count; ++i) {
    if (!slots[i] || !typing_reaches_bye(*slots[i])) continue;
    if (!ending.empty()) ending += ',';
    ending += std::to_string(entry_number(i));
  }
  return ending;
}

// Sources that are not topics: the greetings, the no-match replies and the
// program's own reply for a topic with nothing left to say.
void write_other_sources(DotGraph& graph, const KnowledgeBase& kb, EndingSources& to_end,
                         TouchedTopics& touched) {
  const EdgeSource greeting_source{"greeting"}, nomatch_source{"nomatch"};
  EdgeSet greeting, nomatch, exhausted;
  int greetings = std::min<int>(kb.greeting_count, kGreetingCapacity);
  int nomatches = std::min<int>(kb.nomatch_count, kNoMatchCapacity);
  for (int i = 0; i < greetings; ++i)
    add_edges(greeting, kb, kb.greetings[i], std::to_string(entry_number(i)));
  for (int i = 0; i < nomatches; ++i)
    add_edges(nomatch, kb, kb.nomatches[i], std::to_string(entry_number(i)));
  std::string greeting_end = ending_slots(kb.greetings.data(), std::max(greetings, 0));
  std::string nomatch_end = ending_slots(kb.nomatches.data(), std::max(nomatches, 0));
  if (!greeting_end.empty()) to_end.emplace_back(greeting_source, greeting_end);
  if (!nomatch_end.empty()) to_end.emplace_back(nomatch_source, nomatch_end);
  add_edges(exhausted, kb, Slot(std::string(kExhaustedReply)), "");
  graph.dot += "  greeting [shape=ellipse, label=\"greeting\"];\n";
  greeting.write(graph, greeting_source, touched);
  graph.dot += "  nomatch [shape=ellipse, label=\"no match\"];\n";
  nomatch.write(graph, nomatch_source, touched);
  if (exhausted.empty()) return;
  graph.dot += "  exhausted [shape=ellipse, label=\"nothing left to say\"];\n";
  exhausted.write(graph, EdgeSource{"exhausted"}, touched);
}

void write_response_edges(DotGraph& graph, const KnowledgeBase& kb, EndingSources& to_end,
                          TouchedTopics& touched) {
  for (int t = 0; t < kb.topic_count; ++t) {
    const Topic& topic = kb.topics[t];
    EdgeSet edges;
    for (int slot = 0; slot < kResponseCapacity; ++slot)
      add_edges(edges, kb, topic.responses[slot], std::to_string(entry_number(slot)));
    std::string ending = ending_slots(topic.responses.data(), kResponseCapacity);
    edges.write(graph, topic_source(t), touched);
    if (!ending.empty()) to_end.emplace_back(topic_source(t), std::move(ending));
  }
}

// The replies that end the conversation lead to the end node.
void write_end(DotGraph& graph, const EndingSources& to_end, TouchedTopics& touched) {
  if (to_end.empty()) return;
  graph.dot += "  end [shape=doublecircle, label=\"*BYE*\"];\n";
  for (const auto& [from, slots] : to_end) {
    graph.add_edge(from.node, "end", slots);
    mark_source(touched, from);
  }
}

// Dot's packing of a graph's parts drops the edges' labels, so the topics
// that no edge touches are set in rows of their own by invisible edges,
// which dot lays out as any other.
void write_rows_of_lone_topics(DotGraph& graph, const KnowledgeBase& kb,
                               const TouchedTopics& touched) {
  int in_row = 0;
  int previous = -1;
  for (int t = 0; t < kb.topic_count; ++t) {
    if (touched[t]) continue;
    if (in_row > 0)
      graph.dot += "  " + topic_node(previous) + " -> " + topic_node(t) + " [style=invis];\n";
    previous = t;
    in_row = (in_row + 1) % kRowLength;
  }
}

}  // namespace

std::string dot_label(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void DotGraph::add_edge(const std::string& from, const std::string& to, std::string_view label) {
  dot += "  " + from + " -> " + to + " [label=" + dot_label(label) + "];\n";
  ++edges;
}

DotGraph graph_flow(const LoadedKb& loaded) {
  DotGraph graph;
  graph.dot =
      "digraph mirdlek {\n  rankdir=LR;\n"
      "  node [shape=box, fontname=\"monospace\"];\n";
  write_topics(graph, loaded);
  EndingSources to_end;
  TouchedTopics touched(loaded.kb.topic_count, false);
  write_other_sources(graph, loaded.kb, to_end, touched);
  write_response_edges(graph, loaded.kb, to_end, touched);
  write_end(graph, to_end, touched);
  write_rows_of_lone_topics(graph, loaded.kb, touched);
  graph.dot += "}\n";
  return graph;
}

std::string graph_dot(const LoadedKb& loaded) {
  return graph_flow(loaded).dot;
}

}  // namespace mirdlek
