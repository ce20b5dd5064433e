// `mirdlek-kb graph`: the conversation flow as a Graphviz DOT graph. Each
// topic is a node; an edge leads from a reply to every topic with a context
// that the reply's template makes eligible. Topics without a context are
// eligible after every reply and get no edges; they are drawn bold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "kb/loaded_kb.h"

namespace mirdlek {

// The graph as DOT, with the number of its edges.
struct DotGraph {
  std::string dot;
  size_t edges = 0;
  void add_edge(const std::string& from, const std::string& to, std::string_view label);
};
DotGraph graph_flow(const LoadedKb& loaded);
std::string graph_dot(const LoadedKb& loaded);

// The most edges handed to dot: it lays out a graph of 500 edges in about
// a second and one of 1000 in several, but one of 2000 takes minutes, its
// time growing far faster than the graph.
constexpr size_t kLargestRenderedGraph = 1000;
// A DOT string literal: quotes and backslashes escaped, other bytes as
// escape_text shows them.
std::string dot_label(std::string_view text);

}  // namespace mirdlek
