#include "graph.h"

#include <gtest/gtest.h>

#include "kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::contains;
using test_support::lacks;

TEST(Graph, EdgesLeadFromRepliesToTheTopicsTheirTextsLetIn) {
  std::string dot = graph_dot(test_support::load_lines({
      "1", "Do you have a printer?",                                       // greeting
      "", "PRINTER", "2", "Is it switched on?", "Is it plugged in?*BYE*",  // t0
      "Is it switched on?", "YES", "1", "Good.",                           // t1
      "Do you", "\"YES \"", "1", "Fine.",                                  // t2
  }));
  EXPECT_TRUE(contains(dot, "digraph mirdlek {\n"));
  EXPECT_TRUE(contains(dot, "  t0 [label=\"PRINTER\\nline 4\", style=bold];\n"));
  EXPECT_TRUE(contains(dot, "  t1 [label=\"YES\\nline 9\"];\n"));
  EXPECT_TRUE(contains(dot, "  t2 [label=\"YES \\nline 13\"];\n"));
  EXPECT_TRUE(contains(dot, "  greeting -> t2 [label=\"1\"];\n"));
  EXPECT_TRUE(contains(dot, "  t0 -> t1 [label=\"1\"];\n"));
  EXPECT_TRUE(contains(dot, "  t0 -> end [label=\"2\"];\n"));
  EXPECT_TRUE(lacks(dot, "greeting -> t1"));
  EXPECT_TRUE(lacks(dot, "-> t0 "));  // no context: eligible after anything
}

TEST(Graph, LabelsAreSafeDotStrings) {
  EXPECT_EQ(dot_label("say \"hi\"\\ now\nline 3"), "\"say \\\"hi\\\"\\\\ now\\nline 3\"");
}

}  // namespace
}  // namespace mirdlek
