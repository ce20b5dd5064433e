// A knowledge-base file as the program loads it, kept together with how the
// loader read each of its lines. Every tool works from this one record, so
// none of them reads the file format a second way.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/loader.h"
#include "knowledge/tables.h"

namespace mirdlek {

// One line as the loader reported it. `topic` and `slot` are filled in from
// the line's place in the stream wherever the role has them. The text is
// the line as read, kept by the LoadedKb it belongs to.
struct KbLine {
  int line_number = 0;
  LineRole role = LineRole::Comment;
  int topic = -1;
  int slot = -1;
  std::string_view text;
};

// The file lines that make up one topic record.
struct TopicLines {
  int context_line = 0;
  int keyword_line = 0;
  int count_line = 0;  // 0 when the file ended before the count line
};

// The file's bytes and the texts of the lines, none of which ever moves: a
// view of them stays valid as long as the store, wherever the store is
// moved. Most lines are views of the file itself; the texts the reader
// changed (a carriage return dropped, a zero byte) are packed into large
// blocks, where a text costs its own bytes alone.
class TextStore {
 public:
  std::string_view hold_file(std::string bytes);
  std::string_view keep(std::string_view text);

 private:
  static constexpr size_t kBlockSize = size_t{1} << 20;
  std::unique_ptr<const std::string> file_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t used_ = 0;  // bytes taken in the last block
};

// Where the lines begin that the loader never reads, because the topic
// table was full: the rest of the file from that offset.
struct UnreadPart {
  std::uint64_t offset = 0;
  int first_line = 0;  // the file line the first of them begins on
};

struct LoadedKb {
  LoadedKb() = default;
  LoadedKb(LoadedKb&&) = default;
  LoadedKb& operator=(LoadedKb&&) = default;
  LoadedKb(const LoadedKb&) = delete;  // the lines' texts live in `texts`
  LoadedKb& operator=(const LoadedKb&) = delete;

  std::string_view bytes;     // the file exactly as read, held by `texts`
  int hour = 0;               // the start-up hour the load-time tokens were expanded for
  KnowledgeBase kb;           // the tables the loader filled
  std::vector<KbLine> lines;  // every line the loader read, in order
  // The lines after the 800th complete topic, which the loader never reads;
  // none when it read to the end. for_each_unread_line reads them.
  std::optional<UnreadPart> unread;
  std::vector<TopicLines> topics;  // by topic index, the cut-short record included
  TextStore texts;                 // the file and the texts of `lines`
};

// Calls `visit` with each line the loader never read, in order, as its
// reader gives them. A line's text lives only during its call. They are read
// again from the bytes at each call, so a file of millions of them costs no
// memory for them.
void for_each_unread_line(const LoadedKb& loaded, const std::function<void(const KbLine&)>& visit);

// The largest file the tools read: many times the largest knowledge base the
// program can hold, comments included; what the tools keep of a file is a
// small multiple of its size.
constexpr std::uint64_t kLargestKbFile = std::uint64_t{64} << 20;
// Why a file over that size is not read.
std::string too_large_error(std::string_view path);

// Loads file contents with the program's loader, expanding the load-time
// tokens for the given hour. Throws std::bad_alloc.
LoadedKb load_kb_bytes(std::string bytes, int hour);
// Reads and loads a file; nullopt with `error` set when it cannot be read,
// is not a regular file (a FIFO, a folder, a device) or is larger than
// kLargestKbFile. It is opened without blocking, so a FIFO with no writer is
// refused at once.
std::optional<LoadedKb> load_kb_file(const std::string& path, int hour, std::string& error);
// Reads a regular file of the authors' (a knowledge base, or a file of
// conversation tests) whole, opened without blocking and held to the
// largest knowledge base's size; nullopt with `error` set when it cannot.
std::optional<std::string> read_text_file(const std::string& path, std::string& error);

// The keyword of a topic for messages, or "(no keyword)" past the table.
std::string topic_name(const LoadedKb& loaded, int topic);
// A topic for messages: topic 3 "PRINTER" (line 8); without the line for a
// topic that the file has no record of.
std::string topic_reference(const LoadedKb& loaded, int topic);

}  // namespace mirdlek
