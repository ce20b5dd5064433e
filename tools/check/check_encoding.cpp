/*
 * Finds reply text that the console will show otherwise than an editor does. The byte order mark
 * is looked for once, in the raw bytes of the file; after that only counted texts are examined,
 * line by line. Each passes the control code check, and then all_utf8 picks one of two checks for
 * the bytes from 128 up, so a line adds at most two findings besides the one for the mark. The
 * line checks gather what they meet into a single finding, in which a repeated byte or character
 * counts once and only the first few are named.
 */
#include "check/check_encoding.h"

#include <cstdio>
#include <string>

#include "check/check_support.h"
#include "check/utf8.h"
#include "console/cp437.h"

namespace mirdlek {

namespace {

// Three bytes long; the remove_prefix(3) in encoding_findings must agree with it.
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
// Bytes or characters named in one finding; the rest are counted.
constexpr int kShownPerLine = 3;

// The unsigned parameter keeps this to two digits: a negative char would be widened with its sign
// and print as eight.
std::string hex_byte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02x", byte);
  return text;
}

std::string code_point_name(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

// How the console shows these bytes, one glyph a byte.
std::string glyphs_of(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) shown += cp437_glyph(static_cast<unsigned char>(c));
  return "\"" + shown + "\"";
}

// A Latin-1 letter or sign, written as UTF-8; none for the bytes that are
// control codes there.
std::string latin1(unsigned char byte) {
  // The empty result tells check_high_bytes_line to leave out its Latin-1 remark.
  if (byte < 0xa0) return "";
  std::string text;
  // The top two bits go into the lead byte and the low six into the second: 0xe9 gives 0xc3 0xa9.
  text += static_cast<char>(0xc0 | (byte >> 6));
  text += static_cast<char>(0x80 | (byte & 0x3f));
  return text;
}

std::string and_more(int more) {
  return more > 0 ? " and " + std::to_string(more) + " more" : "";
}

// Whether every byte from 128 up in the text is part of a UTF-8 sequence.
bool all_utf8(std::string_view text) {
  bool any = false;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t length = utf8_sequence_length(text, i);
    // One stray byte settles it for the whole line, whose valid sequences are then reported byte
    // by byte as well.
    if (length == 0) return false;
    any = true;
    i += length;
  }
  // False for plain ASCII too, so check_utf8_line always has at least one character to name.
  return any;
}

void check_utf8_line(const KbLine& line, Findings& out) {
  std::string_view text = line.text;
  std::string named;
  std::u32string seen;
  int shown = 0, more = 0;
  for (size_t i = 0; i < text.size();) {
    // Zero stands for an ASCII byte here, as all_utf8 has already passed the line.
    size_t length = static_cast<unsigned char>(text[i]) < 0x80 ? 0 : utf8_sequence_length(text, i);
    if (length == 0) {
      ++i;
      continue;
    }
    char32_t code = utf8_code_point(text, i);
    if (seen.find(code) != std::u32string::npos) {
      i += length;
      continue;
    }
    // Recorded before the limit is tested, so that a character past the third adds to the count
    // once, however often it recurs.
    seen += code;
    if (shown < kShownPerLine) {
      named += std::string(named.empty() ? "" : ", ") + code_point_name(code) + " as " +
               glyphs_of(text.substr(i, length));
      ++shown;
    } else {
      ++more;
    }
    i += length;
  }
  warning(out, line.line_number,
          "the text is UTF-8, but the console shows one character a byte, in code page 437: " +
              named + and_more(more),
          "save the file in code page 437, or keep to ASCII");
}

void check_high_bytes_line(const KbLine& line, Findings& out) {
  std::string named;
  int shown = 0, more = 0;
  std::string seen;
  for (char c : line.text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80 || seen.find(c) != std::string::npos) continue;
    seen += c;
    if (shown == kShownPerLine) {
      ++more;
      continue;
    }
    std::string in_latin1 = latin1(byte);
    named += std::string(named.empty() ? "" : ", ") + hex_byte(byte) + " as " +
             glyphs_of(std::string_view(&c, 1)) +
             (in_latin1.empty() ? "" : " (\"" + in_latin1 + "\" in Latin-1)");
    ++shown;
  }
  // Plain ASCII lines come this way as well and end here without a finding.
  if (named.empty()) return;
  // Only a note, since the bytes may well be meant as code page 437.
  out.push_back(Diagnostic{
      line.line_number, Severity::Note,
      "the console shows the bytes from 128 up in code page 437: " + named + and_more(more),
      "if another code page was meant, keep to ASCII"});
}

constexpr unsigned char kTab = 9;
constexpr unsigned char kBell = 7;
constexpr unsigned char kBackspace = 8;
constexpr unsigned char kDelete = 127;

bool is_control_code(unsigned char byte) {
  return (byte >= 1 && byte < 32) || byte == kDelete;
}

// What the console does with a control code in a reply: the bell and the
// backspace act, every other code is drawn as its glyph. (A line break
// comes from *LF* alone: a line holds no line feed, and carriage returns
// are dropped as the file is read.)
bool acts(unsigned char byte) {
  return byte == kBell || byte == kBackspace;
}

std::string control_code_shown(unsigned char byte) {
  if (byte == kBell) return hex_byte(byte) + " sounds the bell";
  if (byte == kBackspace) return hex_byte(byte) + " moves back a column";
  char c = static_cast<char>(byte);
  return (byte == kTab ? std::string("a tab") : hex_byte(byte)) + " as " +
         glyphs_of(std::string_view(&c, 1));
}

void check_control_codes_line(const KbLine& line, Findings& out) {
  std::string drawn, acted;
  std::string seen;
  int shown = 0, more = 0;
  for (char c : line.text) {
    auto byte = static_cast<unsigned char>(c);
    if (!is_control_code(byte) || seen.find(c) != std::string::npos) continue;
    seen += c;
    if (shown == kShownPerLine) {
      ++more;
      continue;
    }
    // Both lists draw on the same limit of three: a bell, a tab, a backspace and \x1b give two
    // acted on, one drawn and "1 more besides".
    std::string& list = acts(byte) ? acted : drawn;
    list += std::string(list.empty() ? "" : ", ") + control_code_shown(byte);
    ++shown;
  }
  if (seen.empty()) return;
  std::string message = "the console ";
  if (!drawn.empty())
    message += "draws this reply's control codes as code page 437 glyphs: " + drawn;
  if (!drawn.empty() && !acted.empty()) message += "; and ";
  if (!acted.empty())
    message +=
        "acts on " + std::string(drawn.empty() ? "this reply's " : "") + "control codes: " + acted;
  if (more > 0) message += "; " + std::to_string(more) + " more besides";
  // Looks in seen, not in the named codes, so a tab past the third still brings the advice about
  // blanks.
  warning(out, line.line_number, message,
          seen.find('\t') != std::string::npos
              ? "write blanks in place of a tab, *LF* for a line break; remove other control codes"
              : "write *LF* for a line break; remove other control codes");
}

}  // namespace

std::vector<Diagnostic> encoding_findings(const LoadedKb& loaded) {
  Findings out;
  if (std::string_view(loaded.bytes).starts_with(kByteOrderMark))
    warning(out, 1, "the file begins with a UTF-8 byte order mark, read as part of its first line",
            "save the file without it, in code page 437 or plain ASCII");
  for (const KbLine& line : loaded.lines) {
    if (!is_counted_text(line.role)) continue;
    std::string_view text = line.text;
    // Already reported above; left in, the mark would make an otherwise ASCII line count as UTF-8.
    if (line.line_number == 1 && text.starts_with(kByteOrderMark)) text.remove_prefix(3);
    // The checks take a KbLine, so a copy carries the shortened text with its line number; text
    // views the original line and stays valid when the copy changes.
    KbLine rest = line;
    rest.text = text;
    check_control_codes_line(rest, out);
    if (all_utf8(text))
      check_utf8_line(rest, out);
    else
      check_high_bytes_line(rest, out);
  }
  return out;
}

}  // namespace mirdlek
