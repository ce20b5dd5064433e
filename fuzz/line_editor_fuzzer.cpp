// The line editor on arbitrary key sequences, run as the question cycle runs
// it: one question after another until the keys run out. The first two bytes
// choose the limit and the row of the prompt; every byte after them is a key,
// a zero byte taking the next byte as an extended key's scan code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "input/line_editor.h"

namespace {

using mirdlek::Screen;

void check(bool condition) {
  if (!condition) std::abort();
}

// The cursor must stay inside the window at every key the editor waits for.
class CheckingBackend : public mirdlek::MemoryBackend {
 public:
  void present(Screen& screen) override {
    const mirdlek::Rect& window = screen.window();
    check(screen.cursor_x() >= 1 && screen.cursor_x() <= window.right - window.left + 1);
    check(screen.cursor_y() >= 1 && screen.cursor_y() <= window.bottom - window.top + 1);
    MemoryBackend::present(screen);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  int limit = data[0] % 101;
  int row = data[1] % 25 + 1;
  CheckingBackend backend;
  for (size_t i = 2; i < size; ++i) {
    if (data[i] == 0 && i + 1 < size)
      backend.push_extended(data[++i]);
    else if (data[i] != 0)
      backend.push_key(data[i]);
  }
  mirdlek::Console console(backend);
  console.set_window(1, 1, 80, 25);
  console.clear_window();
  console.goto_xy(1, row);
  try {
    for (;;) {
      std::string text = " ";
      if (console.cursor_y() > 23) console.console_print("\r\n\n\n");
      console.console_print("\rQuestion? ");
      int code = mirdlek::edit_line(console, text, limit);
      check(code == 13 || code == 27);
      check(text.size() <= static_cast<size_t>(limit > 1 ? limit : 1));
      for (char c : text) check(static_cast<unsigned char>(c) >= 32);
      console.console_print("\r\n\n");
    }
  } catch (const mirdlek::RunEnded&) {
  }
  return 0;
}
