/*
 * Feeds typed questions to run_trace and compares the text it prints. The trace() helpers wrap the
 * questions in a stream, fix the start state and return the output, which the tests compare whole
 * or search for fragments. By default a turn shows the normalised question, the topic and response
 * chosen, and the reply. Options add the topics passed over, near misses or the wrapped screen, or
 * print the log entries.
 */
#include "trace.h"

#include <gtest/gtest.h>

#include <sstream>

#include "console/memory_backend.h"
#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::contains;
using test_support::lacks;

LoadedKb help_desk() {
  return test_support::load_lines({
      "1",                                  // 1
      "Hello. Ask me about your printer.",  // 2
      "NOMATCH",                            // 3
      "2",                                  // 4
      "I do not follow you.",               // 5
      "Please rephrase that.",              // 6
      "",                                   // 7: topic 0
      "PRINTER",                            // 8
      "*ALIAS* \"INK \"",                   // 9
      "2",                                  // 10
      "Is the *keyword* switched on?",      // 11
      "Have you checked the cable?",        // 12
      "Is the *keyword* switched on?",      // 13: topic 1
      "YES",                                // 14
      "1",                                  // 15
      "Then print a test page of*rest*",    // 16
      "",                                   // 17: topic 2
      "GOODBYE",                            // 18
      "1",                                  // 19
      "See you.*BYE* never typed",          // 20
      "",                                   // 21: topic 3
      "HELLO",                              // 22
      "0",                                  // 23
  });
}

// The options arrive as a copy, so the caller's object keeps its own start; the one used here is
// always the default, since exact comparisons need the same start in each run.
std::string trace(const LoadedKb& loaded, const std::string& questions, TraceOptions options) {
  std::istringstream in(questions);
  std::ostringstream out;
  options.start = MemoryBackend::default_start();
  run_trace(loaded, in, out, options);
  return out.str();
}

std::string trace(const LoadedKb& loaded, const std::string& questions) {
  return trace(loaded, questions, TraceOptions{});
}

// Normalising turns "?" into a space and adds one at the end, hence the two spaces after
// "printer". YES answers because its context, with *keyword* filled in, fits the reply just given,
// and *rest* becomes " it is ". The third PRINTER question finds both responses used. The empty
// line makes no turn. HELLO has no response, so "hello" takes the first no-match reply and "what?"
// the second; "nothing" ends the run, and the last "printer" is not asked.
TEST(Trace, AConversationThroughResponsesContextNoMatchRepliesAndTheEnd) {
  EXPECT_EQ(trace(help_desk(),
                  "where is my printer?\nyes it is\nprinter again\nthe ink printer\n\nhello\n"
                  "what?\nnothing\nprinter\n"),
            "greeting 1 (line 2)\n"
            "EXPERT> Hello. Ask me about your printer.\n"
            "\n"
            "Question> where is my printer?\n"
            "  normalised \"where is my printer  \"\n"
            "  topic 1 \"PRINTER\" (line 8), phrase \"PRINTER\" typed as \"printer\"\n"
            "  response 1 (line 11)\n"
            "EXPERT> Is the printer switched on?\n"
            "\n"
            "Question> yes it is\n"
            "  normalised \"yes it is \"\n"
            "  topic 2 \"YES\" (line 14), phrase \"YES\" typed as \"yes\"\n"
            "  response 1 (line 16)\n"
            "EXPERT> Then print a test page of it is \n"
            "\n"
            "Question> printer again\n"
            "  normalised \"printer again \"\n"
            "  topic 1 \"PRINTER\" (line 8), phrase \"PRINTER\" typed as \"printer\"\n"
            "  response 2 (line 12)\n"
            "EXPERT> Have you checked the cable?\n"
            "\n"
            "Question> the ink printer\n"
            "  normalised \"the ink printer \"\n"
            "  topic 1 \"PRINTER\" (line 8), phrase \"PRINTER\" typed as \"printer\"\n"
            "  every response given: the fixed reply\n"
            "EXPERT> I have no further information on that subject available\\r\\n\n"
            "\n"
            "Question> hello\n"
            "  normalised \"hello \"\n"
            "  no topic: no-match reply 1 (line 5)\n"
            "EXPERT> I do not follow you.\n"
            "\n"
            "Question> what?\n"
            "  normalised \"what  \"\n"
            "  no topic: no-match reply 2 (line 6)\n"
            "EXPERT> Please rephrase that.\n"
            "\n"
            "Question> nothing\n"
            "  normalised \"nothing \"\n"
            "  no topic, and no no-match reply left\n"
            "EXPERT> Thankyou for using the Korvath Ansobel.\\n\\n\n"
            "the conversation ends\n");
}

// "bye now" goes through the normal matching, while "Quit" shows that case does not matter.
TEST(Trace, AFarewellWordEndsTheConversationAndOnlyAlone) {
  std::string out = trace(help_desk(), "bye now\nQuit\nprinter\n");
  EXPECT_TRUE(contains(out, "Question> bye now\n  normalised \"bye now \"\n"));
  EXPECT_TRUE(contains(out, "Question> Quit\n  farewell word\nEXPERT> Thankyou"));
  EXPECT_TRUE(lacks(out, "Question> printer"));
}

// The trace prints the reply with *BYE* and the text behind it, though the typing stops at the
// token.
TEST(Trace, AReplyReachingByeEndsTheConversation) {
  std::string out = trace(help_desk(), "goodbye\nprinter\n");
  EXPECT_TRUE(contains(out,
                       "EXPERT> See you.*BYE* never typed\n"
                       "the typing reaches *BYE*: the conversation ends\n"));
  EXPECT_TRUE(lacks(out, "Question> printer"));
}

// No question came before, so the context of YES is held against the greeting. No topic answers,
// so all four are listed, each with its own reason.
TEST(Trace, WhySaysWhyEachEarlierTopicWasPassedOver) {
  std::string out = trace(help_desk(), "hello yes\n", {.why_all = true});
  EXPECT_TRUE(
      contains(out,
               "  passed over topic 1 \"PRINTER\" (line 8): no phrase found in the question\n"
               "  passed over topic 2 \"YES\" (line 14): context \"Is the *keyword* switched on?\" "
               "does not begin the previous reply \"Hello. Ask me about your printer.\"\n"
               "  passed over topic 3 \"GOODBYE\" (line 18): no phrase found in the question\n"
               "  passed over topic 4 \"HELLO\" (line 22): no response text\n"
               "  no topic: no-match reply 1"));
}

// The question is logged with "?" turned into a space and its case kept, and the reply repeats
// "Printer" as typed. The farewell word gets no question entry. The farewell text ends in two line
// breaks of its own, which come before the two that close the entry.
TEST(Trace, LogModePrintsTheEntriesTheProgramAppends) {
  EXPECT_EQ(trace(help_desk(), "Printer?\nexit\n", {.log_entries = true}),
            "EXPERT> Hello. Ask me about your printer.\r\n\r\n"
            "Question> Printer  \r\n\r\n"
            "EXPERT> Is the Printer switched on?\r\n\r\n"
            "EXPERT> Thankyou for using the Korvath Ansobel.\r\n\r\n\r\n\r\n");
}

// The count announces one greeting, but the line in its slot is a comment, so the slot exists
// without text. With no questions the greeting is the whole output.
TEST(Trace, TheGreetingIsEmptyWhenTheDrawnSlotHoldsNoText) {
  std::string out = trace(test_support::load_lines({"1", "; not written yet"}), "");
  EXPECT_EQ(out, "greeting 1 holds no text: an empty greeting\nEXPERT> \n");
}

TEST(Trace, WhyShowsOnlyTheNearMisses) {
  // A later topic that holds the question's phrase too, beaten by topic 0.
  EXPECT_TRUE(contains(trace(help_desk(), "printer goodbye\n", {.why = true}),
                       "  topic 1 \"PRINTER\" (line 8), phrase \"PRINTER\" typed as \"printer\"\n"
                       "  near miss: topic 3 \"GOODBYE\" (line 18) would take it by phrase "
                       "\"GOODBYE\", but the earlier topic 1 wins\n"));
  // Earlier topics whose phrase is there but which cannot answer; PRINTER
  // and GOODBYE, without a phrase in the question, are no near misses.
  std::string out = trace(help_desk(), "hello yes\n", {.why = true});
  EXPECT_TRUE(
      contains(out,
               "  normalised \"hello yes \"\n"
               "  near miss: topic 2 \"YES\" (line 14) holds phrase \"YES\", but its context "
               "\"Is the *keyword* switched on?\" does not begin the previous reply \"Hello. Ask "
               "me about your printer.\"\n"
               "  near miss: topic 4 \"HELLO\" (line 22) holds phrase \"HELLO\", but it has no "
               "response text\n"
               "  no topic: no-match reply 1"));
  // The question and the greeting do not have this word in capitals, so only a line about topic 1
  // could bring it in.
  EXPECT_TRUE(lacks(out, "PRINTER"));
}

// *LAST* puts in the previous reply. LONG gives 30 times "word ", 150 characters, plus three times
// "Hi.", 159 in all. MORE repeats that five times, 5 * 159 = 795, which passes the cut at 499.
// Asked first, it would give only 15 characters and no cut.
TEST(Trace, ScreenShowsEachReplyWrappedAsTypedAndMarksTheCut) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word ";
  LoadedKb loaded =
      test_support::load_lines({"1", "Hi.", "", "LONG", "1", words + "*LAST**LAST**LAST*", "",
                                "MORE", "1", "*LAST**LAST**LAST**LAST**LAST*"});
  std::string out = trace(loaded, "long\nmore\n", {.screen = true});
  EXPECT_TRUE(
      contains(out,
               "  | EXPERT> word word word word word word word word word word word word word\n"
               "  | word word word word word word word word word word word word word word word\n"
               "  | word word Hi.Hi.Hi.\n"));
  EXPECT_TRUE(contains(out, "  | (the reply is cut at 499 of its 795 characters)\n"));
}

}  // namespace
}  // namespace mirdlek
