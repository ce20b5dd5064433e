#include "console/screen.h"

#include <gtest/gtest.h>

namespace mirdlek {
namespace {

TEST(ScreenTest, WrapsPastColumn80AndScrollsOnRow25) {
  Screen screen;
  screen.goto_xy(80, 25);
  screen.put('x');
  EXPECT_EQ(screen.cursor_x(), 1);
  EXPECT_EQ(screen.cursor_y(), 25);
  EXPECT_EQ(screen.cell(80, 24).ch, 'x');
}

}  // namespace
}  // namespace mirdlek
