// A knowledge-base file as the program loads it, kept together with how the
// loader read each of its lines. Every tool works from this one record, so
// none of them reads the file format a second way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/loader.h"
#include "knowledge/tables.h"

namespace mirdlek {

// One line as the loader reported it, with its text copied out of the
// loader's buffer. `topic` and `slot` are filled in from the line's place in
// the stream wherever the role has them.
struct KbLine {
  int line_number = 0;
  LineRole role = LineRole::Comment;
  int topic = -1;
  int slot = -1;
  std::string text;
};

// The file lines that make up one topic record.
struct TopicLines {
  int context_line = 0;
  int keyword_line = 0;
  int count_line = 0;  // 0 when the file ended before the count line
};

struct LoadedKb {
  std::string bytes;          // the file exactly as read
  KnowledgeBase kb;           // the tables the loader filled
  std::vector<KbLine> lines;  // every line the loader read, in order
  // Lines after the 800th complete topic, which the loader never reads.
  std::vector<KbLine> unread;
  std::vector<TopicLines> topics;  // by topic index, the cut-short record included
};

// Loads file contents with the program's loader, expanding the load-time
// tokens for the given hour. Throws std::bad_alloc.
LoadedKb load_kb_bytes(std::string bytes, int hour);
// Reads and loads a file; nullopt with `error` set when it cannot be read.
std::optional<LoadedKb> load_kb_file(const std::string& path, int hour, std::string& error);

// The keyword of a topic for messages, or "(no keyword)" past the table.
std::string topic_name(const LoadedKb& loaded, int topic);

}  // namespace mirdlek
