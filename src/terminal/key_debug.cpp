#include "terminal/key_debug.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "console/cp437.h"
#include "console/key_decoder.h"
#include "terminal/terminal_caps.h"
#include "terminal/terminal_mode.h"

namespace mirdlek {
namespace {

constexpr unsigned char kCtrlD = 4;

std::string describe_byte_key(int code) {
  std::string text = std::to_string(code);
  switch (code) {
    case 8:
      return text + " (Backspace)";
    case 9:
      return text + " (Tab)";
    case 13:
      return text + " (Enter)";
    case 27:
      return text + " (Escape)";
  }
  if (code < 32 || code == 127)
    return text + " (Ctrl-" + static_cast<char>((code + 64) & 127) + ")";
  return text + " '" + std::string(cp437_glyph(static_cast<unsigned char>(code))) + "'";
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

void write_all(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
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
  if (line.size() < 17) line.append(17 - line.size(), ' ');
  line += "->";
  if (keys.empty()) line += " (waiting for more)";
  for (size_t i = 0; i < keys.size(); ++i) line += (i ? ", " : " ") + describe(keys[i]);
  return line + "\r\n";
}

bool run_key_debug() {
  if (!isatty(STDIN_FILENO)) return false;
  TerminalMode mode(STDIN_FILENO);
  mode.enter_raw();
  KeyDecoder decoder(mode.erase_byte(), terminal_caps().keys);
  write_all("Press keys to see their bytes and codes; Ctrl-D ends.\r\n");
  for (;;) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    int ready = poll(&input, 1, decoder.pending() ? KeyDecoder::kEscapeTimeoutMs : -1);
    std::vector<unsigned char> bytes;
    std::vector<Key> keys;
    if (ready == 0) {
      decoder.flush_pending(keys);
      write_all(format_key_debug_line(bytes, keys));
      continue;
    }
    unsigned char buffer[64];
    ssize_t n = ready > 0 ? read(STDIN_FILENO, buffer, sizeof buffer) : -1;
    if (n <= 0 && ready > 0) break;
    if (n <= 0) continue;
    bytes.assign(buffer, buffer + n);
    for (unsigned char byte : bytes) decoder.feed(byte, keys);
    write_all(format_key_debug_line(bytes, keys));
    if (bytes.size() == 1 && bytes[0] == kCtrlD) break;
  }
  mode.restore();
  return true;
}

}  // namespace mirdlek
