/*
 * Checks edit_distance on pairs of words, each measured in both directions. A letter left out,
 * added or replaced costs one edit, and so does a swap of two neighbours.
 */
#include "check/edit_distance.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mirdlek {
namespace {

struct DistanceCase {
  std::string a;
  std::string b;
  size_t distance;
};

void PrintTo(const DistanceCase& c, std::ostream* os) {
  *os << '"' << c.a << "\" to \"" << c.b << '"';
}

class EditDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(EditDistance, CountsTheSlipsOfTheKeysEitherWay) {
  const DistanceCase& c = GetParam();
  EXPECT_EQ(edit_distance(c.a, c.b), c.distance);
  // Turned round, a letter left out becomes an extra one, so the cost must not change.
  EXPECT_EQ(edit_distance(c.b, c.a), c.distance);
}

// KYEWROD holds two separate swaps, hence 2. Capitals count as different letters, so "keyword"
// costs 7, one for each letter.
INSTANTIATE_TEST_SUITE_P(Cases, EditDistance,
                         ::testing::Values(DistanceCase{"", "", 0}, DistanceCase{"", "ROS", 3},
                                           DistanceCase{"KEYWORD", "KEYWORD", 0},
                                           DistanceCase{"KEYWROD", "KEYWORD", 1},   // swap
                                           DistanceCase{"KEWORD", "KEYWORD", 1},    // one left out
                                           DistanceCase{"KEYWORDS", "KEYWORD", 1},  // one extra
                                           DistanceCase{"KEYWIRD", "KEYWORD", 1},   // replaced
                                           DistanceCase{"KYEWROD", "KEYWORD", 2},
                                           DistanceCase{"keyword", "KEYWORD", 7},
                                           DistanceCase{"LAST", "REST", 2}));

}  // namespace
}  // namespace mirdlek
