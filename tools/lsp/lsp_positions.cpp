#include "lsp/lsp_positions.h"

#include <algorithm>

#include "console/cp437.h"

namespace mirdlek {

namespace {

// The length of the line ending that begins at `at`, or 0.
size_t line_ending_at(std::string_view text, size_t at) {
  if (text[at] == '\n') return 1;
  if (text[at] != '\r') return 0;
  return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The end of the line that begins at `start`, before its line ending.
size_t line_end(std::string_view text, size_t start) {
  size_t at = start;
  while (at < text.size() && text[at] != '\n' && text[at] != '\r') ++at;
  return at;
}

// Where the line after the one holding `from` begins; npos when that line
// is the last.
size_t next_line_start(std::string_view text, size_t from) {
  size_t at = text.find_first_of("\r\n", from);
  return at == std::string_view::npos ? at : at + line_ending_at(text, at);
}

// The offset of a position, given where each of the protocol's lines
// begins: a character past its line's end means that end, and a line past
// the last the end of the text.
size_t offset_in(std::string_view text, const std::vector<uint32_t>& line_starts,
                 TextPosition position) {
  if (position.line < 0) return 0;
  if (static_cast<size_t>(position.line) >= line_starts.size()) return text.size();
  size_t start = line_starts[position.line];
  size_t end = line_end(text, start);
  return std::min(end, start + static_cast<size_t>(std::max(position.character, 0)));
}

// Whether a protocol line begins at `at`: after a line feed, or after a
// carriage return that no line feed follows. It rests on the bytes just
// before and at `at` alone.
bool line_starts_at(std::string_view text, size_t at) {
  if (at == 0) return true;
  if (at > text.size()) return false;
  char before = text[at - 1];
  return before == '\n' || (before == '\r' && (at == text.size() || text[at] != '\n'));
}

// Where the protocol's lines begin in a text that changes a range at a
// time: the lines before a change stay as they were, those after it move by
// what it added or took away, and only the bytes it put in are read.
class ChangingLines {
 public:
  explicit ChangingLines(const std::string& text) : text_(text) { find_all(); }

  size_t offset_of(TextPosition position) const { return offset_in(text_, starts_, position); }

  // The text had `replaced` bytes from `start` on, and has `put` there now.
  void changed(size_t start, size_t replaced, size_t put) {
    // A line start rests on the bytes before and at it: those from `start`
    // to the end of what was put in are found again.
    auto first = std::lower_bound(starts_.begin(), starts_.end(), start);
    auto after = std::upper_bound(first, starts_.end(), start + replaced);
    for (auto moved = after; moved != starts_.end(); ++moved)
      *moved = static_cast<uint32_t>(*moved - replaced + put);
    std::vector<uint32_t> found;
    for (size_t at = start; at <= start + put; ++at)
      if (line_starts_at(text_, at)) found.push_back(static_cast<uint32_t>(at));
    after = starts_.erase(first, after);
    starts_.insert(after, found.begin(), found.end());
  }

  void find_all() {
    starts_.assign(1, 0);
    for (size_t at = next_line_start(text_, 0); at != std::string_view::npos;
         at = next_line_start(text_, at))
      starts_.push_back(static_cast<uint32_t>(at));
  }

 private:
  const std::string& text_;
  std::vector<uint32_t> starts_;  // every line's, in order
};

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  line_starts_.push_back(0);
  file_line_starts_.push_back(0);
  for (size_t at = next_line_start(text, 0); at != std::string_view::npos;
       at = next_line_start(text, at)) {
    line_starts_.push_back(static_cast<uint32_t>(at));
    if (text[at - 1] == '\n') file_line_starts_.push_back(static_cast<uint32_t>(at));
  }
}

size_t LineIndex::offset_of(TextPosition position) const {
  return offset_in(text_, line_starts_, position);
}

TextPosition LineIndex::position_of(size_t offset) const {
  offset = std::min(offset, text_.size());
  auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  size_t line = static_cast<size_t>(after - line_starts_.begin()) - 1;
  // An offset inside a line ending stands at the end of its line.
  size_t start = line_starts_[line];
  size_t character = std::min(offset, line_end(text_, start)) - start;
  return TextPosition{static_cast<int>(line), static_cast<int>(character)};
}

TextRange LineIndex::file_line_range(int file_line) const {
  if (file_line < 1 || static_cast<size_t>(file_line) > file_line_starts_.size()) {
    TextPosition end = position_of(text_.size());
    return TextRange{end, end};
  }
  size_t start = file_line_starts_[file_line - 1];
  size_t end = start + file_line_text(file_line).size();
  return TextRange{position_of(start), position_of(end)};
}

std::string_view LineIndex::file_line_text(int file_line) const {
  if (file_line < 1 || static_cast<size_t>(file_line) > file_line_starts_.size()) return {};
  size_t start = file_line_starts_[file_line - 1];
  size_t end = text_.find('\n', start);
  if (end == std::string_view::npos) end = text_.size();
  if (end > start && text_[end - 1] == '\r') --end;
  return text_.substr(start, end - start);
}

size_t LineIndex::file_line_offset(int file_line) const {
  if (file_line < 1 || static_cast<size_t>(file_line) > file_line_starts_.size())
    return text_.size();
  return file_line_starts_[file_line - 1];
}

int LineIndex::file_line_of(TextPosition position) const {
  size_t offset = offset_of(position);
  auto after = std::upper_bound(file_line_starts_.begin(), file_line_starts_.end(), offset);
  return static_cast<int>(after - file_line_starts_.begin());
}

void apply_changes(std::string& text, std::vector<TextChange>& changes) {
  ChangingLines lines(text);
  for (TextChange& change : changes) {
    if (!change.range) {
      text = std::move(change.bytes);
      lines.find_all();
      continue;
    }
    size_t start = lines.offset_of(change.range->start);
    size_t end = std::max(start, lines.offset_of(change.range->end));
    text.replace(start, end - start, change.bytes);
    lines.changed(start, end - start, change.bytes.size());
  }
}

void replace_range(std::string& text, TextRange range, std::string_view bytes) {
  std::vector<TextChange> change{{range, std::string(bytes)}};
  apply_changes(text, change);
}

std::string bytes_from_editor(std::string_view utf8) {
  std::string bytes;
  bytes.reserve(utf8.size());
  for (size_t at = 0; at < utf8.size();) {
    unsigned char lead = static_cast<unsigned char>(utf8[at]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
    if (length == 1) {
      bytes += static_cast<char>(lead);
      ++at;
      continue;
    }
    char32_t code_point = lead & (0x3f >> (length - 1));
    size_t end = std::min(utf8.size(), at + length);
    for (size_t i = at + 1; i < end; ++i)
      code_point = (code_point << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3f);
    at = end;
    int byte = cp437_from_unicode(code_point);
    if (byte >= 0)
      bytes += static_cast<char>(byte);
    else
      bytes.append(code_point > 0xffff ? 2 : 1, '?');
  }
  return bytes;
}

std::string editor_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool as_is = (byte >= 0x20 && byte < 0x7f) || c == '\t' || c == '\n' || c == '\r';
    if (as_is)
      text += c;
    else
      text += cp437_glyph(byte);
  }
  return text;
}

}  // namespace mirdlek
