// The knowledge-base file reader and loader: reads "mirdlek.dat" once, front
// to back, into the tables. A malformed file only shapes what is loaded; the
// one fatal condition, lack of memory, surfaces as std::bad_alloc.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "knowledge/tables.h"

namespace mirdlek {

constexpr int kKbLineBuffer = 1000;  // the loader's line buffer, terminator included
constexpr int kKbLineLimit = 998;    // characters taken by one read

// Reads the file's lines: carriage returns dropped, Ctrl-Z ends the file, at
// most 998 characters a read, the ending line feed removed.
class KbReader {
 public:
  explicit KbReader(std::FILE* file) : file_(file) {}
  // False at the end of the file (or on a read error).
  bool read_kb_line(std::string& line);
  // The file line (1-based) on which the last line read began.
  int line_number() const { return line_number_; }

 private:
  int fill();
  std::FILE* file_;
  int line_number_ = 0;
  int next_line_number_ = 1;
  bool ended_ = false;
  char buffer_[1 << 16];
  size_t pos_ = 0, len_ = 0;
};

int16_t parse_count(std::string_view line);
void unquote(std::string& text);

// How the loader read one line, for the authors' tools.
enum class LineRole {
  Comment,          // skipped
  GreetingCount,
  Greeting,         // slot = its GreetingList slot (>= capacity: dropped)
  GreetingComment,  // a comment standing in the greeting block: slot left absent
  NoMatchHeader,
  NoMatchCount,
  NoMatch,          // slot = its NoMatchList slot (>= capacity: dropped)
  NoMatchComment,   // slot left as it was
  Context,          // topic = the record's index; empty: context absent
  Keyword,
  Alias,            // slot = alias slot (>= capacity: dropped)
  Attribute,        // ignored attribute line
  ResponseCount,
  Response,         // slot = response slot (>= capacity: dropped)
  ResponseComment,  // slot left absent
};

struct LineEvent {
  int line_number;        // file line, 1-based
  LineRole role;
  int topic = -1;         // topic record index for topic lines
  int slot = -1;          // slot index where the role has one
  std::string_view text;  // the line as read, before tokens or quotes
};
using LoadObserver = std::function<void(const LineEvent&)>;

// Reads the greeting block from the start of the file.
void load_greetings(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer = {});
// Reads the no-match blocks and topic records that follow.
void load_topics(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer = {});

}  // namespace mirdlek
