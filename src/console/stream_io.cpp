#include "console/stream_io.h"

#include "console/cp437.h"

namespace mirdlek {

void append_stream_code(std::string& out, unsigned char code) {
  switch (code) {
    case 0:
      return;
    case 7:
    case 8:
    case 10:
    case 13:
      out += static_cast<char>(code);
      return;
    default:
      out += cp437_glyph(code);
  }
}

void StreamKeys::feed(unsigned char byte, std::vector<Key>& out) {
  bool line_feed_after_return = byte == '\n' && after_carriage_return_;
  after_carriage_return_ = byte == '\r';
  if (line_feed_after_return) return;
  // A zero byte would read as the first half of an extended key.
  if (byte == 0) return;
  out.push_back(Key{Key::Kind::Byte, byte == '\n' ? 13 : byte});
}

}  // namespace mirdlek
