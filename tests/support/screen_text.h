// The in-memory screen read back as text, in the form tests compare it:
// rows without the blanks that pad them to the screen's width.
#pragma once

#include <string>

#include "console/screen.h"

namespace mirdlek::test_support {

// One screen row without its trailing blanks.
inline std::string trimmed_row(const Screen& screen, int row) {
  std::string text = screen.row_text(row);
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The whole screen, one line per row, trailing blanks and blank rows dropped.
inline std::string screen_text(const Screen& screen) {
  std::string text;
  for (int r = 1; r <= kScreenRows; ++r) text += trimmed_row(screen, r) + "\n";
  return text.erase(text.find_last_not_of('\n') + 1);
}

}  // namespace mirdlek::test_support
