#include "graph.h"

#include <algorithm>
#include <map>
#include <vector>

#include "check.h"
#include "conversation/topic_matching.h"
#include "display.h"
#include "numbering.h"
#include "reply/delivery.h"

namespace mirdlek {

namespace {

std::string topic_node(int topic) {
  std::string node = "t";
  node += std::to_string(topic);
  return node;
}

// The topics with a context that this template lets in.
std::vector<int> topics_made_eligible(const KnowledgeBase& kb, std::string_view template_text) {
  std::vector<int> targets;
  for (int t = 0; t < kb.topic_count; ++t)
    if (kb.topics[t].context && context_fits(kb.topics[t].context, template_text))
      targets.push_back(t);
  return targets;
}

// Edges from one source node, each labelled with the slots whose text leads there.
class EdgeSet {
 public:
  void add(int target, const std::string& slot_label) {
    std::string& label = labels_[target];
    if (!label.empty()) label += ",";
    label += slot_label;
  }
  void write(DotGraph& graph, const std::string& from) const {
    for (const auto& [target, label] : labels_) graph.add_edge(from, topic_node(target), label);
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

void write_topics(DotGraph& graph, const LoadedKb& loaded) {
  for (int t = 0; t < loaded.kb.topic_count; ++t) {
    const Topic& topic = loaded.kb.topics[t];
    std::string label = escape_text(topic.keyword.value_or("")) + "\nline " +
                        std::to_string(loaded.topics[t].keyword_line);
    graph.dot += "  " + topic_node(t) + " [label=" + dot_label(label);
    if (!topic.context) graph.dot += ", style=bold";
    graph.dot += "];\n";
  }
}

// Sources that are not topics: the greetings, the no-match replies and the
// program's own reply for a topic with nothing left to say.
void write_other_sources(DotGraph& graph, const KnowledgeBase& kb) {
  EdgeSet greeting, nomatch, exhausted;
  for (int i = 0; i < std::min<int>(kb.greeting_count, kGreetingCapacity); ++i)
    add_edges(greeting, kb, kb.greetings[i], std::to_string(entry_number(i)));
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    add_edges(nomatch, kb, kb.nomatches[i], std::to_string(entry_number(i)));
  add_edges(exhausted, kb, Slot(std::string(kExhaustedReply)), "");
  graph.dot += "  greeting [shape=ellipse, label=\"greeting\"];\n";
  greeting.write(graph, "greeting");
  graph.dot += "  nomatch [shape=ellipse, label=\"no match\"];\n";
  nomatch.write(graph, "nomatch");
  if (exhausted.empty()) return;
  graph.dot += "  exhausted [shape=ellipse, label=\"nothing left to say\"];\n";
  exhausted.write(graph, "exhausted");
}

void write_response_edges(DotGraph& graph, const KnowledgeBase& kb) {
  std::vector<std::pair<int, std::string>> ending_slots;  // topic, its slots that reach *BYE*
  for (int t = 0; t < kb.topic_count; ++t) {
    EdgeSet edges;
    std::string ending;
    for (int slot = 0; slot < kResponseCapacity; ++slot) {
      const Slot& response = kb.topics[t].responses[slot];
      add_edges(edges, kb, response, std::to_string(entry_number(slot)));
      if (response && typing_reaches_bye(*response)) {
        if (!ending.empty()) ending += ',';
        ending += std::to_string(entry_number(slot));
      }
    }
    edges.write(graph, topic_node(t));
    if (!ending.empty()) ending_slots.emplace_back(t, std::move(ending));
  }
  if (ending_slots.empty()) return;
  graph.dot += "  end [shape=doublecircle, label=\"*BYE*\"];\n";
  for (const auto& [topic, slots] : ending_slots) graph.add_edge(topic_node(topic), "end", slots);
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
  // Packed in rows and columns, since most topics of a knowledge base stand
  // alone and would otherwise make one endless column.
  DotGraph graph;
  graph.dot =
      "digraph mirdlek {\n  rankdir=LR;\n  pack=true;\n  packmode=\"array_u\";\n"
      "  node [shape=box, fontname=\"monospace\"];\n";
  write_topics(graph, loaded);
  write_other_sources(graph, loaded.kb);
  write_response_edges(graph, loaded.kb);
  graph.dot += "}\n";
  return graph;
}

std::string graph_dot(const LoadedKb& loaded) {
  return graph_flow(loaded).dot;
}

}  // namespace mirdlek
