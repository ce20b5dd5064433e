#include "kb/loaded_kb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "kb/display.h"
#include "kb/numbering.h"
#include "workdir/posix_io.h"

namespace mirdlek {

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The bytes as a file for the loader's reader; fmemopen refuses an empty
// buffer, so an empty one gives null.
FilePtr open_bytes(std::string_view bytes) {
  if (bytes.empty()) return FilePtr(nullptr, &std::fclose);
  FilePtr file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"), &std::fclose);
  if (!file) throw std::bad_alloc();
  return file;
}

// Gives each reported line the topic and slot that its place in the stream
// implies, where the loader left them unset: the n-th context line opens
// topic n, and slots count up from the line that opens their block.
class LineRecorder {
 public:
  LineRecorder(LoadedKb& loaded, const KbReader& reader) : loaded_(loaded), reader_(reader) {}

  void operator()(const LineEvent& event) {
    KbLine line{event.line_number, event.role, event.topic, event.slot, kept_text(event.text)};
    place(line);
    loaded_.lines.push_back(line);
  }

 private:
  // The line's own bytes in the file where the text is them, as it is
  // unless the reader dropped a carriage return inside the line or passed
  // over a zero byte: they end where the reader now stands, before the line
  // feed it took and the carriage return that ends a line of a DOS file.
  std::string_view kept_text(std::string_view text) const {
    std::string_view file = loaded_.bytes;
    size_t end = std::min(static_cast<size_t>(reader_.offset()), file.size());
    if (end > 0 && file[end - 1] == '\n') --end;
    if (end > 0 && file[end - 1] == '\r') --end;
    if (end >= text.size()) {
      std::string_view own_bytes = file.substr(end - text.size(), text.size());
      if (own_bytes == text) return own_bytes;
    }
    return loaded_.texts.keep(text);
  }

  void place(KbLine& line) {
    switch (line.role) {
      case LineRole::GreetingCount:
      case LineRole::NoMatchCount:
        next_slot_ = 0;
        return;
      case LineRole::Greeting:
      case LineRole::GreetingComment:
      case LineRole::NoMatch:
      case LineRole::NoMatchComment:
        take_slot(line);
        return;
      case LineRole::Context:
        topic_ = static_cast<int>(loaded_.topics.size());
        loaded_.topics.push_back(TopicLines{line.line_number, 0, 0});
        next_slot_ = 0;
        break;
      case LineRole::Keyword:
        if (!loaded_.topics.empty()) loaded_.topics.back().keyword_line = line.line_number;
        break;
      case LineRole::Alias:
        take_slot(line);
        break;
      case LineRole::ResponseCount:
        if (!loaded_.topics.empty()) loaded_.topics.back().count_line = line.line_number;
        next_slot_ = 0;
        break;
      case LineRole::Response:
      case LineRole::ResponseComment:
        take_slot(line);
        break;
      case LineRole::Attribute:
        break;
      case LineRole::Comment:
      case LineRole::NoMatchHeader:
        return;
    }
    if (line.topic < 0) line.topic = topic_;
  }

  void take_slot(KbLine& line) {
    if (line.slot < 0) line.slot = next_slot_;
    ++next_slot_;
  }

  LoadedKb& loaded_;
  const KbReader& reader_;
  int topic_ = -1;
  int next_slot_ = 0;
};

// The loader over the whole file, each line it reads reported to `observer`.
// Gives the reader, which stands where the loader stopped.
std::unique_ptr<KbReader> run_loader(std::FILE* file, KnowledgeBase& kb, int hour,
                                     const LoadObserver& observer) {
  auto reader = std::make_unique<KbReader>(file);
  load_greetings(*reader, kb, hour, observer);
  load_topics(*reader, kb, hour, observer);
  return reader;
}

// How many lines the loader reads, by a run of it that keeps nothing: the
// exact size of the record, for a file of lines so short that a bound read
// off its bytes would be far too much.
size_t count_loaded_lines(std::string_view bytes, int hour) {
  FilePtr file = open_bytes(bytes);
  auto kb = std::make_unique<KnowledgeBase>();
  create_topic_table(*kb);
  size_t count = 0;
  run_loader(file.get(), *kb, hour, [&count](const LineEvent&) { ++count; });
  return count;
}

// At least as many lines as the loader can read from `bytes`: one a line
// feed, one for a last line without it, and one more for every further
// kKbLineLimit bytes an over-long line is read in.
size_t most_loaded_lines(std::string_view bytes) {
  auto feeds = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  return feeds + 1 + bytes.size() / static_cast<size_t>(kKbLineLimit);
}

// The size the record of the lines is allocated at, once, so that it never
// grows: a file of millions of short lines would otherwise hold up to three
// times the record while it grows. Where the bound costs no more than
// kLineRecordPerByte record bytes per file byte it is taken as it is, which
// saves a second run of the loader; a file of shorter lines (millions of
// empty ones, most of them past a full topic table and never read) has its
// lines counted first.
constexpr size_t kLineRecordPerByte = 2;

size_t line_record_size(std::string_view bytes, int hour) {
  size_t bound = most_loaded_lines(bytes);
  if (bound * sizeof(KbLine) <= bytes.size() * kLineRecordPerByte) return bound;
  return count_loaded_lines(bytes, hour);
}

// Whatever the loader left unread because the topic table was full.
void note_unread_part(KbReader& reader, LoadedKb& loaded) {
  if (loaded.kb.topic_count < kTopicCapacity) return;
  std::uint64_t offset = reader.offset();
  std::string text;
  if (reader.read_kb_line(text)) loaded.unread = UnreadPart{offset, reader.line_number()};
}

std::string file_type(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a plain file";
}

}  // namespace

std::string_view TextStore::hold_file(std::string bytes) {
  file_ = std::make_unique<const std::string>(std::move(bytes));
  return *file_;
}

std::string_view TextStore::keep(std::string_view text) {
  if (text.empty()) return {};
  if (blocks_.empty() || text.size() > kBlockSize - used_) {
    // Left unfilled: every byte is written before it is read.
    blocks_.push_back(std::unique_ptr<char[]>(new char[std::max(kBlockSize, text.size())]));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  // A text longer than a block has one of its own, which it fills.
  used_ = std::min(used_ + text.size(), kBlockSize);
  return std::string_view(at, text.size());
}

void for_each_unread_line(const LoadedKb& loaded, const std::function<void(const KbLine&)>& visit) {
  if (!loaded.unread) return;
  std::string_view rest = std::string_view(loaded.bytes).substr(loaded.unread->offset);
  FilePtr file = open_bytes(rest);
  if (!file) return;
  // Read on from there as the loader's reader would have, had it gone on.
  auto reader = std::make_unique<KbReader>(file.get());
  reader->number_lines_from(loaded.unread->first_line);
  std::string text;
  while (reader->read_kb_line(text))
    visit(KbLine{reader->line_number(), LineRole::Comment, -1, -1, text});
}

LoadedKb load_kb_bytes(std::string bytes, int hour) {
  LoadedKb loaded;
  loaded.bytes = loaded.texts.hold_file(std::move(bytes));
  loaded.hour = hour;
  create_topic_table(loaded.kb);
  if (loaded.bytes.empty()) return loaded;
  loaded.lines.reserve(line_record_size(loaded.bytes, hour));
  FilePtr file = open_bytes(loaded.bytes);
  auto reader = std::make_unique<KbReader>(file.get());
  LineRecorder recorder(loaded, *reader);
  LoadObserver observer = [&recorder](const LineEvent& event) { recorder(event); };
  load_greetings(*reader, loaded.kb, hour, observer);
  load_topics(*reader, loaded.kb, hour, observer);
  note_unread_part(*reader, loaded);
  return loaded;
}

std::string too_large_error(std::string_view path) {
  return escape_text(path) + " is larger than " + std::to_string(kLargestKbFile >> 20) +
         " MB, far more than a knowledge base the program can hold";
}

std::optional<std::string> read_text_file(const std::string& path, std::string& error) {
  // A FIFO that nobody writes to opens at once, and is then refused with
  // everything else that is not a regular file.
  OpenedFile file = open_without_blocking(path, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) {
    error = (file.opened ? "cannot read " : "cannot open ") + escape_text(path) + ": " +
            std::strerror(file.error);
    return std::nullopt;
  }
  int fd = file.fd;
  std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* open_fd) { ::close(*open_fd); });
  const struct stat& info = file.info;
  if (!S_ISREG(info.st_mode)) {
    error = escape_text(path) + " is not a regular file: it is " + file_type(info.st_mode);
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(static_cast<size_t>(std::min<std::uint64_t>(info.st_size, kLargestKbFile)));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = "cannot read " + escape_text(path) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (got == 0) break;
    // A file that grows while it is read is held to the limit as well.
    if (bytes.size() + static_cast<size_t>(got) > kLargestKbFile) {
      error = too_large_error(path);
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

std::optional<LoadedKb> load_kb_file(const std::string& path, int hour, std::string& error) {
  std::optional<std::string> bytes = read_text_file(path, error);
  if (!bytes) return std::nullopt;
  return load_kb_bytes(std::move(*bytes), hour);
}

std::string topic_name(const LoadedKb& loaded, int topic) {
  if (topic < 0 || topic >= kTopicCapacity) return "(no keyword)";
  const Slot& keyword = loaded.kb.topics[topic].keyword;
  return keyword ? quoted(*keyword) : "(no keyword)";
}

std::string topic_reference(const LoadedKb& loaded, int topic) {
  std::string reference = topic_number_name(topic) + " " + topic_name(loaded, topic);
  if (topic >= 0 && topic < static_cast<int>(loaded.topics.size()))
    reference += " (line " + std::to_string(loaded.topics[topic].keyword_line) + ")";
  return reference;
}

}  // namespace mirdlek
