// `mirdlek-kb graph`: the conversation flow as a Graphviz DOT graph. Each
// topic is a node; an edge leads from a reply to every topic with a context
// that the reply's template makes eligible. Topics without a context are
// eligible after every reply and get no edges; they are drawn bold.
#pragma once

#include <string>

#include "loaded_kb.h"

namespace mirdlek {

std::string graph_dot(const LoadedKb& loaded);
// A DOT string literal: quotes and backslashes escaped, other bytes as
// escape_text shows them.
std::string dot_label(std::string_view text);

}  // namespace mirdlek
