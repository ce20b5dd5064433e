#include "lsp/lsp_positions.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace mirdlek {
namespace {

// Lines ended by a line feed, a carriage return and line feed, and a
// carriage return alone: the protocol counts four lines, the reader three.
const std::string kMixed = "ab\ncd\r\nef\rgh";

TEST(LineIndex, CountsLinesAsTheProtocolDoes) {
  LineIndex index(kMixed);
  EXPECT_EQ(index.position_of(0), (TextPosition{0, 0}));
  EXPECT_EQ(index.position_of(4), (TextPosition{1, 1}));
  EXPECT_EQ(index.position_of(5), (TextPosition{1, 2}));  // inside the line ending
  EXPECT_EQ(index.position_of(11), (TextPosition{3, 1}));
  EXPECT_EQ(index.offset_of({2, 1}), 8u);
  EXPECT_EQ(index.offset_of({1, 99}), 5u);  // past the line's end: its end
  EXPECT_EQ(index.offset_of({9, 0}), kMixed.size());
}

TEST(LineIndex, GivesTheReadersLinesAsRanges) {
  LineIndex index(kMixed);
  EXPECT_EQ(index.file_line_range(2), (TextRange{{1, 0}, {1, 2}}));
  EXPECT_EQ(index.file_line_text(2), "cd");
  EXPECT_EQ(index.file_line_range(3), (TextRange{{2, 0}, {3, 2}}));  // "ef\rgh" is one line
  EXPECT_EQ(index.file_line_of({3, 1}), 3);
  EXPECT_EQ(index.file_line_range(9), (TextRange{{3, 2}, {3, 2}}));
}

TEST(LineIndex, ReplacesRanges) {
  std::string text = kMixed;
  replace_range(text, {{1, 1}, {2, 1}}, "X");
  EXPECT_EQ(text, "ab\ncXf\rgh");
  replace_range(text, {{0, 2}, {0, 0}}, "!");  // an end before the start inserts
  EXPECT_EQ(text, "ab!\ncXf\rgh");
}

// The changes of one message, each applied to the text the ones before it
// left, as the text they give.
struct ChangesCase {
  const char* name;
  std::string text;
  std::vector<TextChange> changes;
  std::string expected;
};

void PrintTo(const ChangesCase& c, std::ostream* out) {
  *out << c.name;
}

TextChange in(TextRange range, std::string bytes) {
  return {range, std::move(bytes)};
}

const ChangesCase kChangesCases[] = {
    {"EachOnTheTextBeforeIt",
     "ab\ncd\nef",
     {in({{2, 0}, {2, 1}}, "E"), in({{0, 0}, {0, 0}}, "\n")},
     "\nab\ncd\nEf"},
    {"ALineAddedShiftsTheLinesAfterIt",
     "ab\ncd\nef",
     {in({{0, 1}, {0, 1}}, "1\n2"), in({{3, 1}, {3, 2}}, "F")},
     "a1\n2b\ncd\neF"},
    {"ALineTakenAwayShiftsThemBack",
     "ab\ncd\nef\ngh",
     {in({{0, 1}, {2, 0}}, ""), in({{1, 0}, {1, 1}}, "G")},
     "aef\nGh"},
    // A carriage return and a line feed brought together end one line.
    {"ALineFeedAfterACarriageReturnJoinsThem",
     "a\rb\rc",
     {in({{1, 0}, {1, 0}}, "\n"), in({{2, 0}, {2, 1}}, "C")},
     "a\r\nb\rC"},
    {"ACarriageReturnBeforeALineFeedJoinsThem",
     "a\nb\nc",
     {in({{0, 1}, {0, 1}}, "\r"), in({{1, 1}, {1, 1}}, "!")},
     "a\r\nb!\nc"},
    {"TakingAwayWhatStandsBetweenThemJoinsThem",
     "a\rx\nb\nc",
     {in({{1, 0}, {1, 1}}, ""), in({{1, 0}, {1, 0}}, "B")},
     "a\r\nBb\nc"},
    {"SomethingPutBetweenThemSplitsThem",
     "a\r\nb\nc",
     {in({{0, 1}, {1, 0}}, "\rx\n"), in({{1, 0}, {1, 1}}, "X"), in({{2, 0}, {2, 0}}, "B")},
     "a\rX\nBb\nc"},
    {"ALineEndingAtTheEnd",
     "a",
     {in({{0, 1}, {0, 1}}, "\r"), in({{1, 0}, {1, 0}}, "b"), in({{2, 0}, {2, 0}}, "c")},
     "a\rbc"},
    {"TheWholeTextBetweenRanges",
     "ab\ncd",
     {in({{1, 0}, {1, 0}}, "x"), {std::nullopt, "1\n2\n3"}, in({{2, 0}, {2, 1}}, "Z")},
     "1\n2\nZ"},
    {"PositionsPastTheirLineOrTheText",
     "ab\ncd",
     {in({{0, 9}, {0, 99}}, "!"), in({{7, 0}, {8, 0}}, "?")},
     "ab!\ncd?"},
    {"AnEndBeforeItsStartInserts",
     "ab\ncd",
     {in({{1, 1}, {0, 0}}, "|"), in({{0, 0}, {0, 1}}, "A")},
     "Ab\nc|d"},
};

class ApplyingChanges : public ::testing::TestWithParam<ChangesCase> {};

TEST_P(ApplyingChanges, GivesTheText) {
  std::string text = GetParam().text;
  std::vector<TextChange> changes = GetParam().changes;
  apply_changes(text, changes);
  EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyingChanges, ::testing::ValuesIn(kChangesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Many changes in one message, each found on a fresh index of the text
// before it, give the same text: line endings of every kind made, joined
// and split at random.
TEST(ApplyingChanges, AgreesWithAFreshIndexForEachChange) {
  std::mt19937 random(27);
  const std::string pieces[] = {"", "a", "\n", "\r", "\r\n", "bc\n", "\nd\r"};
  std::string text = "ab\r\ncd\ne\rf\n\ng";
  std::string expected = text;
  std::vector<TextChange> changes;
  for (int i = 0; i < 2000; ++i) {
    LineIndex lines(expected);
    int line_count = lines.position_of(expected.size()).line + 1;
    auto position = [&] {
      return TextPosition{static_cast<int>(random() % (line_count + 1)),
                          static_cast<int>(random() % 4)};
    };
    TextRange range{position(), position()};
    std::string bytes = pieces[random() % std::size(pieces)];
    size_t start = lines.offset_of(range.start);
    size_t end = std::max(start, lines.offset_of(range.end));
    expected.replace(start, end - start, bytes);
    changes.push_back({range, bytes});
  }
  apply_changes(text, changes);
  EXPECT_EQ(text, expected);
}

// Each character one byte of code page 437, so that offsets in UTF-16 code
// units stay byte offsets.
TEST(EditorText, MapsCodePage437BothWays) {
  EXPECT_EQ(bytes_from_editor("caf\xc3\xa9 \xe2\x94\x80\xe2\x98\xba\t"), "caf\x82 \xc4\x01\t");
  EXPECT_EQ(editor_text("caf\x82 \xc4\x01\t\x1b"),
            "caf\xc3\xa9 \xe2\x94\x80\xe2\x98\xba\t\xe2\x86\x90");
  // A character outside the code page: one '?' per UTF-16 code unit.
  EXPECT_EQ(bytes_from_editor("\xe2\x82\xac|\xf0\x9f\x98\x80|"), "?|??|");
}

}  // namespace
}  // namespace mirdlek
