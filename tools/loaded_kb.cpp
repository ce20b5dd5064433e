#include "loaded_kb.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "display.h"

namespace mirdlek {

namespace {

// Gives each reported line the topic and slot that its place in the stream
// implies, where the loader left them unset: the n-th context line opens
// topic n, and slots count up from the line that opens their block.
class LineRecorder {
 public:
  explicit LineRecorder(LoadedKb& loaded) : loaded_(loaded) {}

  void operator()(const LineEvent& event) {
    KbLine line{event.line_number, event.role, event.topic, event.slot, std::string(event.text)};
    place(line);
    loaded_.lines.push_back(std::move(line));
  }

 private:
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
  int topic_ = -1;
  int next_slot_ = 0;
};

// Whatever the loader left unread because the topic table was full.
void read_rest(KbReader& reader, LoadedKb& loaded) {
  if (loaded.kb.topic_count < kTopicCapacity) return;
  std::string text;
  while (reader.read_kb_line(text))
    loaded.unread.push_back(KbLine{reader.line_number(), LineRole::Comment, -1, -1, text});
}

}  // namespace

LoadedKb load_kb_bytes(std::string bytes, int hour) {
  LoadedKb loaded;
  loaded.bytes = std::move(bytes);
  create_topic_table(loaded.kb);
  if (loaded.bytes.empty()) return loaded;  // fmemopen refuses an empty buffer
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(loaded.bytes.data(), loaded.bytes.size(), "r"), &std::fclose);
  if (!file) throw std::bad_alloc();
  auto reader = std::make_unique<KbReader>(file.get());
  LineRecorder recorder(loaded);
  LoadObserver observer = [&recorder](const LineEvent& event) { recorder(event); };
  load_greetings(*reader, loaded.kb, hour, observer);
  load_topics(*reader, loaded.kb, hour, observer);
  read_rest(*reader, loaded);
  return loaded;
}

std::optional<LoadedKb> load_kb_file(const std::string& path, int hour, std::string& error) {
  // Read with stdio, whose errors come back as errno: a folder or an
  // unreadable file then gets a reason instead of an exception from the
  // stream library.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    error = "cannot open " + escape_text(path) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) {
    error = "cannot read " + escape_text(path) + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return load_kb_bytes(std::move(bytes), hour);
}

std::string topic_name(const LoadedKb& loaded, int topic) {
  if (topic < 0 || topic >= kTopicCapacity) return "(no keyword)";
  const Slot& keyword = loaded.kb.topics[topic].keyword;
  return keyword ? quoted(*keyword) : "(no keyword)";
}

}  // namespace mirdlek
