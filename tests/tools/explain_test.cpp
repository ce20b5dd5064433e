/*
 * Prints a knowledge base line by line with the role the loader gave each line, and compares whole
 * outputs or single rows. A row holds the line number, the role padded to a fixed column, a bar
 * and the text with control bytes escaped. Input comes from a fixture, from inline lines, or from
 * raw bytes where the line ends themselves matter.
 */
#include "explain.h"

#include <gtest/gtest.h>

#include "tools/kb_fixture.h"

namespace mirdlek {
namespace {

using test_support::fixture_path;
using test_support::read_file;

// The eighteen-line example of the format reference, every line's reading.
TEST(Explain, TheWorkedExample) {
  LoadedKb loaded = load_kb_bytes(read_file(fixture_path("worked_example.dat")), 9);
  EXPECT_EQ(explain_kb(loaded),
            " 1: comment                                 | ; opening lines\n"
            " 2: greeting count                          | 2\n"
            " 3: greeting 1                              | Hello. How can I help you?\n"
            " 4: comment, greeting 2 absent              | ; second greeting still to come\n"
            " 5: no-match header                         | NOMATCH\n"
            " 6: no-match count                          | 1\n"
            " 7: no-match reply 1                        | I am not sure I follow you.\n"
            " 8: context of topic 1 (none)               |\n"
            " 9: keyword of topic 1                      | PRINTER\n"
            "10: alias 1 of topic 1                      | *ALIAS* \" PRINTS \"\n"
            "11: ignored attribute of topic 1            | ; end of aliases\n"
            "12: response count of topic 1               | 2\n"
            "13: response 1 of topic 1                   | Is the printer switched on?\n"
            "14: response 2 of topic 1                   | Is the cable plugged in?\n"
            "15: context of topic 2                      | Is the printer switched on?\n"
            "16: keyword of topic 2                      | YES\n"
            "17: response count of topic 2               | 1\n"
            "18: response 1 of topic 2                   | Then try printing a test page.\n");
}

TEST(Explain, EscapesControlBytesMarksDroppedSlotsAndSampleQuestions) {
  LoadedKb loaded =
      test_support::load_lines({"1", "Hi\tthere\x1b[2J\xe9", "", ";? where is it", "PRINTER", "11",
                                "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  std::string out = explain_kb(loaded);
  EXPECT_NE(out.find(" 2: greeting 1                              | Hi\\tthere\\x1b[2J\\xe9\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(" 4: sample question of topic 1              | ;? where is it\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("17: response 11 (dropped) of topic 1        | 10\n"), std::string::npos)
      << out;
}

TEST(Explain, ShowsTheLinesTheLoaderNeverReads) {
  LoadedKb loaded = load_kb_bytes("1\nHello.\x1a rest\n\nPRINTER\n", 9);
  EXPECT_EQ(explain_kb(loaded),
            "1: greeting count                          | 1\n"
            "2: greeting 1                              | Hello.\n"
            "2: not read: after Ctrl-Z                  |  rest\n"
            "3: not read: after Ctrl-Z                  |\n"
            "4: not read: after Ctrl-Z                  | PRINTER\n");
}

// Past the 800th topic the loader reads nothing; explain shows those lines as
// its reader would give them: carriage returns dropped, a line of more than
// 998 characters in pieces that keep its number.
TEST(Explain, ShowsTheLinesPastAFullTopicTableAsTheReaderGivesThem) {
  std::string bytes = "0\n";
  for (int topic = 0; topic < kTopicCapacity; ++topic) bytes += "\nK\n0\n";
  bytes += "after one\r\n" + std::string(1000, 'x') + "\nlast";
  LoadedKb loaded = load_kb_bytes(bytes, 9);
  std::string out = explain_kb(loaded);
  // On failure only the last 300 characters are shown, as the whole output has more than 2400
  // rows.
  EXPECT_NE(out.find("2401: response count of topic 800             | 0\n"
                     "2402: not read: table full                    | after one\n"
                     "2403: not read: table full                    | " +
                     std::string(998, 'x') +
                     "\n"
                     "2403: not read: table full                    | xx\n"
                     "2404: not read: table full                    | last\n"),
            std::string::npos)
      << out.substr(out.size() - 300);
}

}  // namespace
}  // namespace mirdlek
