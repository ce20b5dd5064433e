// The loader on arbitrary bytes. Any file at all must load without a crash,
// and what it loads must keep the tables' rules: counts in range, no record
// past topic_count written, aliases without gaps, texts no longer than a
// read, and no text cut by a zero byte holding one.
//
// The chunked line reader is checked against a plain byte-at-a-time reading
// of the same rules. The first byte sets the size of the reader's chunks,
// so that lines cross chunk boundaries everywhere.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "knowledge/loader.h"
#include "knowledge/tables.h"

namespace {

using mirdlek::KbReader;
using mirdlek::KnowledgeBase;
using mirdlek::Slot;

void check(bool condition) {
  if (!condition) std::abort();
}

struct Line {
  std::string text;
  int number;
  bool operator==(const Line&) const = default;
};

// One byte at a time: carriage returns dropped and not counted, Ctrl-Z the
// end, at most 998 bytes a read, a zero byte ending the text.
std::vector<Line> plain_lines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t at = 0;
  int number = 1;
  for (;;) {
    size_t taken = 0;
    bool fed = false, text_ended = false;
    std::string text;
    while (taken < mirdlek::kKbLineLimit && at < bytes.size()) {
      char c = bytes[at];
      if (c == 26) {
        at = bytes.size();
        break;
      }
      ++at;
      if (c == '\r') continue;
      ++taken;
      if (c == '\n') {
        fed = true;
        break;
      }
      if (c == '\0') text_ended = true;
      if (!text_ended) text += c;
    }
    if (taken == 0) return lines;
    lines.push_back({text, number});
    if (fed) ++number;
  }
}

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePtr open_bytes(std::string& bytes) {
  FilePtr file(fmemopen(bytes.data(), bytes.size(), "r"), &std::fclose);
  check(file != nullptr);
  return file;
}

void check_reader(std::string& bytes, size_t chunk_size) {
  FilePtr file = open_bytes(bytes);
  auto reader = std::make_unique<KbReader>(file.get(), chunk_size);
  std::vector<Line> lines;
  std::string text;
  while (reader->read_kb_line(text)) lines.push_back({text, reader->line_number()});
  check(!reader->read_kb_line(text));
  check(lines == plain_lines(bytes));
}

void check_text(const Slot& slot) {
  if (!slot) return;
  check(slot->size() <= mirdlek::kMaxStoredText);
  check(slot->find('\0') == std::string::npos);
}

template <size_t N>
void check_slots(const std::array<Slot, N>& slots) {
  for (const Slot& slot : slots) check_text(slot);
}

void check_tables(const KnowledgeBase& kb) {
  check(kb.topic_count >= 0 && kb.topic_count <= mirdlek::kTopicCapacity);
  check(kb.topics.size() == mirdlek::kTopicCapacity);
  check_slots(kb.greetings);
  check_slots(kb.nomatches);
  for (int i = 0; i < mirdlek::kTopicCapacity; ++i) {
    const mirdlek::Topic& topic = kb.topics[i];
    if (i > kb.topic_count) {
      check(!topic.context && !topic.keyword);
      continue;
    }
    if (i < kb.topic_count) check(topic.keyword.has_value());
    check(!topic.context || !topic.context->empty());
    check(!topic.context || topic.context->find('\r') == std::string::npos);
    check_text(topic.context);
    check_text(topic.keyword);
    check_slots(topic.aliases);
    check_slots(topic.responses);
    bool gap = false;
    for (const Slot& alias : topic.aliases) {
      check(!(gap && alias));
      gap = gap || !alias;
    }
  }
}

void check_load(std::string& bytes, size_t chunk_size) {
  FilePtr file = open_bytes(bytes);
  auto reader = std::make_unique<KbReader>(file.get(), chunk_size);
  auto kb = std::make_unique<KnowledgeBase>();
  mirdlek::create_topic_table(*kb);
  int last_line = 0;
  mirdlek::LoadObserver observer = [&last_line](const mirdlek::LineEvent& event) {
    check(event.line_number >= last_line);
    check(event.text.size() <= mirdlek::kKbLineLimit);
    last_line = event.line_number;
  };
  mirdlek::load_greetings(*reader, *kb, 12, observer);
  mirdlek::load_topics(*reader, *kb, 12, observer);
  check_tables(*kb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen takes no empty buffer
  std::string bytes(reinterpret_cast<const char*>(data), size);
  // Mostly small chunks, where the boundaries are; now and then the full size.
  size_t chunk_size = data[0] < 250 ? data[0] % 64 + 1 : size_t{1} << 16;
  check_reader(bytes, chunk_size);
  check_load(bytes, chunk_size);
  return 0;
}
