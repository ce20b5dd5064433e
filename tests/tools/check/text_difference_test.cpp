/*
 * Checks two functions that compare a copied text with its original. distance_to_start finds the
 * start of the original that the copy is nearest to, within a limit of edits, and difference says
 * in words what the original has where the copy departs from it.
 */
#include "check/text_difference.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace mirdlek {
namespace {

struct StartCase {
  std::string copy;
  std::string original;
  size_t most;
  std::optional<size_t> edits;  // none: farther than `most`
  size_t length = 0;            // of the start of the original it is nearest to
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << '"' << c.copy << "\" to the start of \"" << c.original << "\", at most " << c.most;
}

class DistanceToStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(DistanceToStart, FindsTheNearestStartWithinTheEditsAllowed) {
  const StartCase& c = GetParam();
  std::optional<StartDistance> found = distance_to_start(c.copy, c.original, c.most);
  // Both must agree on whether there is a result before either is dereferenced; a case that
  // expects none ends at the return.
  ASSERT_EQ(found.has_value(), c.edits.has_value());
  if (!found) return;
  EXPECT_EQ(found->edits, *c.edits);
  EXPECT_EQ(found->length, c.length);
}

// The length is counted in the original: the copy without its comma has 28 characters, yet matches
// 29. For "Hello there" against "Hi.", only the H can be kept, so starts of one, two and three
// characters all cost 10, and the longest is given.
INSTANTIATE_TEST_SUITE_P(
    Cases, DistanceToStart,
    ::testing::Values(StartCase{"It is alwyas", "It is always open.", 2, 1, 12},  // swap
                      StartCase{"it is ALWAYS", "It is always open.", 0, 0, 12},  // capitals
                      StartCase{"A service is 65 pounds parts", "A service is 65 pounds, parts.", 1,
                                1, 29},                              // a comma
                      StartCase{"Yes, we", "Yes we can.", 1, 1, 6},  // a comma extra
                      StartCase{"Is it plugged in", "Is it switched on?", 3, std::nullopt},
                      StartCase{"Hello there", "Hi.", 20, 10, 3},  // the whole reply
                      StartCase{"", "Anything.", 0, 0, 0}));

struct DifferenceCase {
  std::string copy;
  std::string original;
  std::string told;
};

void PrintTo(const DifferenceCase& c, std::ostream* os) {
  *os << '"' << c.copy << "\" copied from \"" << c.original << '"';
}

class Difference : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(Difference, TellsWhatTheOriginalHasWhereTheCopyDiffers) {
  const DifferenceCase& c = GetParam();
  // The third argument is the name the sentence uses for the copy.
  EXPECT_EQ(difference(c.copy, c.original, "the context"), c.told);
}

// "Book" and "book" differ in capitals alone and are passed over, so "ahed" is told. A mark is
// placed by the word before it, or by the start of the text when there is none.
INSTANTIATE_TEST_SUITE_P(
    Cases, Difference,
    ::testing::Values(
        DifferenceCase{"It is alwyas best", "It is always best",
                       "\"always\" where the context has \"alwyas\""},
        DifferenceCase{"65 pounds parts", "65 pounds, parts",
                       "a comma after \"pounds\" that the context lacks"},
        DifferenceCase{"Yes, we can", "Yes we can",
                       "no comma after \"Yes\", where the context has one"},
        DifferenceCase{"Done Next", "Done. Next",
                       "a full stop after \"Done\" that the context lacks"},
        DifferenceCase{"Book ahead", "book ahed", "\"ahed\" where the context has \"ahead\""},
        DifferenceCase{".Hello", "Hello", "no full stop at the start, where the context has one"}));

}  // namespace
}  // namespace mirdlek
