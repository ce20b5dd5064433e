// A knowledge base's bytes as an editor sees them. Each byte is one code
// page 437 character, and every such character is one UTF-16 code unit, so
// a position's character offset within its line is a byte offset. Lines end
// where the protocol says they do: at a line feed, a carriage return and
// line feed, or a carriage return alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdlek {

struct TextPosition {
  int line = 0;       // 0-based, as the protocol counts lines
  int character = 0;  // 0-based, in UTF-16 code units
  bool operator==(const TextPosition&) const = default;
};

struct TextRange {
  TextPosition start;
  TextPosition end;
  bool operator==(const TextRange&) const = default;
};

// Where each line of a text begins, both as the protocol counts lines and
// as the knowledge-base reader does (line feeds only).
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  // The byte offset of a position; a character past its line's end means
  // that end, and a line past the last means the end of the text.
  size_t offset_of(TextPosition position) const;
  TextPosition position_of(size_t offset) const;
  // The text of file line `file_line` (1-based, as the reader numbers
  // lines), without its line ending; an empty range at the end of the text
  // for a line past the last.
  TextRange file_line_range(int file_line) const;
  // The file line (1-based) that holds a position.
  int file_line_of(TextPosition position) const;
  // The bytes of a file line, without its line ending.
  std::string_view file_line_text(int file_line) const;
  // The offset at which a file line begins; the text's end past the last.
  size_t file_line_offset(int file_line) const;

 private:
  std::string_view text_;
  std::vector<uint32_t> line_starts_;       // protocol lines
  std::vector<uint32_t> file_line_starts_;  // lines ended by line feeds
};

// One change of a document as the editor sends it: new bytes for a range,
// or for the whole text.
struct TextChange {
  std::optional<TextRange> range;  // none: the whole text
  std::string bytes;
};

// Applies one message's changes in order, each to the text that the ones
// before it left. A range whose end comes before its start replaces nothing
// and inserts at its start. Where the lines begin is found once, and kept
// up to date through each change, so that a change costs no more than
// moving the bytes after it, not reading the whole text again.
void apply_changes(std::string& text, std::vector<TextChange>& changes);
// One change of a range.
void replace_range(std::string& text, TextRange range, std::string_view bytes);

// Text from the editor, UTF-8, as the document's bytes: each character its
// code page 437 byte, and one '?' for each UTF-16 code unit of a character
// the code page lacks, so that offsets stay those the editor counts.
std::string bytes_from_editor(std::string_view utf8);
// The document's bytes as UTF-8 for the editor: printable ASCII, tab, line
// feed and carriage return as they are, every other byte as its code page
// 437 glyph.
std::string editor_text(std::string_view bytes);

}  // namespace mirdlek
