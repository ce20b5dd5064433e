/*
 * Turns a knowledge base into a Graphviz DOT digraph and searches the text for the expected nodes
 * and edges. Topics are t0, t1 and so on in file order, beside the nodes greeting, nomatch and
 * end, and a visible edge is labelled with the number of the reply that leads along it. Spacing
 * matters in the searches, since nodes inside the cluster are indented further.
 */
#include "graph.h"

#include <gtest/gtest.h>

#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::contains;
using test_support::lacks;

// An edge runs from a reply to a topic whose context begins that reply: "Do you" begins the
// greeting, which gives greeting -> t2, and response 1 of PRINTER gives t0 -> t1. Response 2 holds
// *BYE*, so it leads to end.
TEST(Graph, EdgesLeadFromRepliesToTheTopicsTheirTextsLetIn) {
  std::string dot = graph_dot(test_support::load_lines({
      "1", "Do you have a printer?",                                       // greeting
      "", "PRINTER", "2", "Is it switched on?", "Is it plugged in?*BYE*",  // t0
      "Is it switched on?", "YES", "1", "Good.",                           // t1
      "Do you", "\"YES \"", "1", "Fine.",                                  // t2
  }));
  EXPECT_TRUE(contains(dot, "digraph mirdlek {\n"));
  EXPECT_TRUE(contains(dot, "  t0 [label=\"PRINTER\\nline 4\", style=bold];\n"));
  EXPECT_TRUE(contains(dot, "  t1 [label=\"YES\\nafter \\\"Is it switched on?\\\"\\nline 9\"];\n"));
  EXPECT_TRUE(contains(dot, "  t2 [label=\"YES \\nafter \\\"Do you\\\"\\nline 13\"];\n"));
  EXPECT_TRUE(contains(dot, "  greeting -> t2 [label=\"1\"];\n"));
  EXPECT_TRUE(contains(dot, "  t0 -> t1 [label=\"1\"];\n"));
  EXPECT_TRUE(contains(dot, "  t0 -> end [label=\"2\"];\n"));
  EXPECT_TRUE(lacks(dot, "greeting -> t1"));
  EXPECT_TRUE(lacks(dot, "-> t0 "));  // no context: eligible after anything
}

// The mark counts in small letters too, as in no-match reply 2. Each edge label is 2 because the
// second reply of its block carries the mark.
TEST(Graph, GreetingsAndNoMatchRepliesThatReachByeLeadToTheEnd) {
  std::string dot = graph_dot(test_support::load_lines({
      "2",
      "Hello.",
      "Closed today.*BYE*",  // greetings
      "NOMATCH",
      "2",
      "Sorry?",
      "Then goodbye.*bye*",
      "",
      "PRINTER",
      "1",
      "Is it on?",
  }));
  EXPECT_TRUE(contains(dot, "  greeting -> end [label=\"2\"];\n"));
  EXPECT_TRUE(contains(dot, "  nomatch -> end [label=\"2\"];\n"));
}

TEST(Graph, TopicsThatNeverAnswerStandApartAndLoneTopicsInRows) {
  std::string dot = graph_dot(test_support::load_lines({
      "1", "Hello.",                            //
      "Nobody says this", "YES", "1", "Good.",  // t0: no reply begins the context
      "", "SILENT", "1", "",                    // t1: no response text
      "", "A", "1", "A.", "", "B", "1", "B.",   // t2, t3
  }));
  size_t cluster = dot.find("  subgraph cluster_never {\n    label=\"never answers\";\n");
  ASSERT_NE(cluster, std::string::npos) << dot;
  size_t cluster_end = dot.find("  }\n", cluster);
  EXPECT_NE(dot.find("    t0 [label=", cluster), std::string::npos);
  // find gives npos, the largest size_t, for a missing node, so these two comparisons also fail
  // when t1 or t2 is absent.
  EXPECT_LT(dot.find("    t1 [label=", cluster), cluster_end);
  EXPECT_LT(dot.find("  t2 [label="), cluster);
  // Packing would drop the edges' labels; invisible edges set rows instead.
  EXPECT_TRUE(lacks(dot, "pack"));
  EXPECT_TRUE(contains(dot, "  t0 -> t1 [style=invis];\n  t1 -> t2 [style=invis];\n"));
  EXPECT_EQ(
      graph_flow(test_support::load_lines({"1", "Hello.", "", "A", "1", "A.", "", "B", "1", "B."}))
          .edges,
      0u);
}

TEST(Graph, LabelsAreSafeDotStrings) {
  // A quote and a backslash each gain a backslash, and a line feed becomes a backslash and an n,
  // which DOT shows as a line break.
  EXPECT_EQ(dot_label("say \"hi\"\\ now\nline 3"), "\"say \\\"hi\\\"\\\\ now\\nline 3\"");
}

}  // namespace
}  // namespace mirdlek
