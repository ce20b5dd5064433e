/*
 * Turns each burst of terminal input into a readable line showing its raw bytes beside the keys
 * decoded from them. The formatting functions only build text, while the viewer connects a console
 * to a terminal backend and registers an observer that prints those lines. Its read loop looks at
 * the keys just to find the one that ends it.
 */
#include "terminal/key_debug.h"

#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/run_end.h"
#include "terminal/terminal_backend.h"
#include "terminal/terminal_caps.h"

namespace mirdlek {
namespace {

constexpr unsigned char kCtrlD = 4;

// Named keys are matched first, since a control code such as Tab (9) would otherwise come out as
// Ctrl-I.
std::string describe_byte_key(int code) {
  std::string text = std::to_string(code);
  switch (code) {
    case kKeyBackspace:
      return text + " (Backspace)";
    case 9:
      return text + " (Tab)";
    case kKeyEnter:
      return text + " (Enter)";
    case kKeyEscape:
      return text + " (Escape)";
  }
  // Adding 64 gives the character's code: 1 becomes 65, 'A'. The mask matters for 127, where 191
  // wraps to 63, '?'.
  if (code < 32 || code == 127)
    return text + " (Ctrl-" + static_cast<char>((code + 64) & 127) + ")";
  return text + " '" + static_cast<char>(code) + "'";
}

std::string describe_extended_key(int scan) {
  std::string text = "extended " + std::to_string(scan);
  switch (scan) {
    case kScanHome:
      return text + " (Home)";
    case kScanLeft:
      return text + " (Left)";
    case kScanRight:
      return text + " (Right)";
    case kScanEnd:
      return text + " (End)";
    case kScanDelete:
      return text + " (Delete)";
  }
  return text + " (ignored)";
}

std::string describe(const Key& key) {
  switch (key.kind) {
    case Key::Kind::Byte:
      return describe_byte_key(key.code);
    case Key::Kind::Extended:
      return describe_extended_key(key.code);
    case Key::Kind::End:
      break;
  }
  return "end of input";
}

}  // namespace

std::string format_key_debug_line(const std::vector<unsigned char>& bytes,
                                  const std::vector<Key>& keys) {
  std::string line;
  char hex[4];
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, "%02x ", byte);
    line += hex;
  }
  // Five bytes take 15 characters and are padded to 17; six take 18, and without the test the
  // unsigned subtraction would wrap.
  if (line.size() < 17) line.append(17 - line.size(), ' ');
  line += "->";
  if (keys.empty()) line += " (waiting for more)";
  for (size_t i = 0; i < keys.size(); ++i) line += (i ? ", " : " ") + describe(keys[i]);
  return line + "\r\n";
}

bool run_key_debug() {
  if (!isatty(STDIN_FILENO)) return false;
  TerminalBackend backend(STDIN_FILENO, STDOUT_FILENO, terminal_caps());
  Console console(backend);
  backend.observe_input(
      [&console](const std::vector<unsigned char>& bytes, const std::vector<Key>& keys) {
        console.console_print(format_key_debug_line(bytes, keys));
        console.flush();
      });
  console.console_print("Press keys to see their bytes and codes; Ctrl-D ends.\r\n");
  try {
    while (console.read_key() != kCtrlD) {
    }
  } catch (const RunEnded&) {
  }
  // Reached after Ctrl-D and after a caught RunEnded alike.
  backend.finish(console.screen());
  return true;
}

}  // namespace mirdlek
