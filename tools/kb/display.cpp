/*
 * Makes arbitrary bytes printable: both public functions feed each byte through one escaping
 * routine, and quoted handles the double quote itself first, since escape_text leaves that as it
 * is.
 */
#include "kb/display.h"

#include <cstdio>

namespace mirdlek {

namespace {

void append_escaped(std::string& out, unsigned char c) {
  switch (c) {
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\\':
      out += "\\\\";
      return;
  }
  // Byte 27 becomes \x1b; a UTF-8 letter of two bytes becomes two such escapes.
  if (c < 32 || c >= 127) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    out += hex;
    return;
  }
  out += static_cast<char>(c);
}

}  // namespace

std::string escape_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes from 128 up positive where char is signed.
  for (char c : text) append_escaped(out, static_cast<unsigned char>(c));
  return out;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"')
      out += "\\\"";
    else
      append_escaped(out, static_cast<unsigned char>(c));
  }
  return out + "\"";
}

}  // namespace mirdlek
