// The knowledge-base file reader and loader: reads "mirdlek.dat" once, front
// to back, into the tables. A malformed file only shapes what is loaded; the
// one fatal condition, lack of memory, surfaces as std::bad_alloc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "knowledge/tables.h"

namespace mirdlek {

constexpr int kKbLineBuffer = 1000;  // the loader's line buffer, terminator included
constexpr int kKbLineLimit = 998;    // characters taken by one read
// Lines read between two calls of a reader's hook: often enough that a
// signal ends even the load of a file of gigabytes at once, seldom enough
// to cost nothing.
constexpr int kKbLinesBetweenHooks = 4096;

// Reads the file's lines: carriage returns dropped, Ctrl-Z ends the file, at
// most 998 characters a read, the ending line feed removed.
//
// The 998 counts the bytes a read takes from the file, carriage returns
// aside; a zero byte is one of them. A zero byte ends the text of its line,
// and the rest of that read, up to its line feed or the 998th byte, is
// passed over; so zero bytes never move where one read ends and the next
// begins.
//
// The file is read in large chunks; nothing is read past the Ctrl-Z, the end
// of the file or a read error, and every read after them reports the end.
class KbReader {
 public:
  explicit KbReader(std::FILE* file) : file_(file) {}
  // Reads the file `chunk_size` bytes at a time (1 to the buffer's size),
  // so that tests can make lines cross the chunk boundaries.
  KbReader(std::FILE* file, size_t chunk_size)
      : file_(file), chunk_size_(std::clamp<size_t>(chunk_size, 1, sizeof buffer_)) {}
  // Gives the next line in `line`; false at the end of the file (or on a
  // read error, which also drops the line it interrupted).
  bool read_kb_line(std::string& line);
  // The file line (1-based, counting line feeds) on which the last line
  // read began. The pieces of an over-long line all carry the number of
  // that file line, since a read never goes past a line feed.
  int line_number() const { return line_number_; }
  // Numbers the lines from `line_number` on, for a reader that takes up a
  // file part of the way through.
  void number_lines_from(int line_number) { next_line_number_ = line_number; }
  // Calls `hook` after every kKbLinesBetweenHooks lines read; what it throws
  // leaves read_kb_line, and so ends the reading there.
  void call_every_lines(std::function<void()> hook) { hook_ = std::move(hook); }
  // Where in the file the next read begins: the bytes taken so far, the
  // dropped carriage returns among them.
  std::uint64_t offset() const { return buffer_offset_ + pos_; }

 private:
  bool fill();
  std::FILE* file_;
  // Line numbers stop at the largest int, so that a file of more lines (over
  // 2 GB of line feeds) never overflows the count: its last lines all carry
  // that number.
  int line_number_ = 0;         // where the last line read began
  int next_line_number_ = 1;    // where the next line begins
  std::function<void()> hook_;  // called every kKbLinesBetweenHooks lines
  int lines_since_hook_ = 0;
  bool ended_ = false;                  // Ctrl-Z, end of file or read error seen
  bool failed_ = false;                 // a read error
  char buffer_[1 << 16];                // bytes read ahead of the lines given
  size_t chunk_size_ = sizeof buffer_;  // bytes asked for by each fread
  size_t pos_ = 0, len_ = 0;            // the unread part of buffer_
  std::uint64_t buffer_offset_ = 0;     // where in the file buffer_ begins
};

// The number on a count line, as a signed 16-bit count: white space, one
// sign, digits. A number outside -32768..32767 is taken modulo 65536.
int16_t parse_count(std::string_view line);
// Drops every leading double quote, then ends the text at the next one.
void unquote(std::string& text);
// The same rule on a view: the part of `text` that unquote keeps.
std::string_view unquoted(std::string_view text);

// How the loader read one line, for the authors' tools.
enum class LineRole : std::uint8_t {
  Comment,  // skipped
  GreetingCount,
  Greeting,         // slot = its GreetingList slot (>= capacity: dropped)
  GreetingComment,  // a comment standing in the greeting block: slot left absent
  NoMatchHeader,
  NoMatchCount,
  NoMatch,         // slot = its NoMatchList slot (>= capacity: dropped)
  NoMatchComment,  // slot left as it was
  Context,         // topic = the record's index; empty: context absent
  Keyword,
  Alias,      // slot = alias slot (>= capacity: dropped)
  Attribute,  // ignored attribute line
  ResponseCount,
  Response,         // slot = response slot (>= capacity: dropped)
  ResponseComment,  // slot left absent
};

struct LineEvent {
  int line_number;  // file line, 1-based
  LineRole role;
  int topic = -1;         // topic record index for topic lines (comments inside a record too)
  int slot = -1;          // slot index where the role has one
  std::string_view text;  // the line as read, before tokens or quotes
};
using LoadObserver = std::function<void(const LineEvent&)>;

// Called with the length of each text just before it is copied into the
// tables. Throwing std::bad_alloc from it stands for a failed allocation,
// so a test can show where loading stops.
using CopyHook = std::function<void(std::size_t length)>;

// Reads the greeting block from the start of the file.
void load_greetings(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer = {},
                    const CopyHook& before_copy = {});
// Reads the no-match blocks and topic records that follow, up to the end of
// the file or the 800th complete topic, after which nothing more is read.
void load_topics(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer = {},
                 const CopyHook& before_copy = {});

}  // namespace mirdlek
