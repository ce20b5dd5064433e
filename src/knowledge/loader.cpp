#include "knowledge/loader.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "knowledge/load_tokens.h"

namespace mirdlek {

namespace {

constexpr char kCtrlZ = 26;
constexpr std::string_view kNoMatchHeader = "NOMATCH";
constexpr std::string_view kAliasPrefix = "*ALIAS* ";

const char* find_byte(const char* begin, size_t length, char byte) {
  return static_cast<const char*>(std::memchr(begin, byte, length));
}

}  // namespace

bool KbReader::fill() {
  if (ended_) return false;
  buffer_offset_ += len_;
  pos_ = 0;
  len_ = std::fread(buffer_, 1, chunk_size_, file_);
  if (len_ > 0) return true;
  ended_ = true;
  failed_ = std::ferror(file_) != 0;
  return false;
}

// Takes the buffered bytes in stretches: each stretch ends at a line feed
// (taken), a carriage return (dropped), a Ctrl-Z (the end) or where the
// 998 bytes of the read run out, so the bytes themselves are only ever
// looked at by memchr.
bool KbReader::read_kb_line(std::string& line) {
  line.clear();
  line_number_ = next_line_number_;
  size_t taken = 0;         // bytes taken from the file, carriage returns aside
  bool text_ended = false;  // a zero byte has ended the text
  bool line_fed = false;
  while (taken < static_cast<size_t>(kKbLineLimit) && !line_fed) {
    if (pos_ == len_ && !fill()) break;
    const char* begin = buffer_ + pos_;
    size_t span = std::min(len_ - pos_, kKbLineLimit - taken);
    if (const char* feed = find_byte(begin, span, '\n')) {
      span = static_cast<size_t>(feed - begin) + 1;
      line_fed = true;
    }
    bool dropped_return = false;
    if (const char* end = find_byte(begin, span, kCtrlZ)) {
      span = static_cast<size_t>(end - begin);
      line_fed = false;
      ended_ = true;
      len_ = pos_ + span;  // nothing after the Ctrl-Z is read
    }
    if (const char* cr = find_byte(begin, span, '\r')) {
      span = static_cast<size_t>(cr - begin);
      line_fed = false;
      dropped_return = true;
    }
    size_t text_length = line_fed ? span - 1 : span;
    if (!text_ended) {
      if (const char* zero = find_byte(begin, text_length, '\0')) {
        text_length = static_cast<size_t>(zero - begin);
        text_ended = true;
      }
      line.append(begin, text_length);
    }
    taken += span;
    pos_ += span + (dropped_return ? 1 : 0);
  }
  if (failed_ || taken == 0) {
    line.clear();
    return false;
  }
  if (line_fed && next_line_number_ < std::numeric_limits<int>::max()) ++next_line_number_;
  if (hook_ && ++lines_since_hook_ == kKbLinesBetweenHooks) {
    lines_since_hook_ = 0;
    hook_();
  }
  return true;
}

int16_t parse_count(std::string_view line) {
  size_t at = line.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (line[at] == '+' || line[at] == '-') negative = line[at++] == '-';
  // Only the value modulo 65536 is kept, so no number of digits overflows.
  uint32_t value = 0;
  for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
    value = (value * 10 + static_cast<uint32_t>(line[at] - '0')) & 0xFFFF;
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return static_cast<int16_t>(value >= 0x8000 ? static_cast<int32_t>(value) - 0x10000
                                              : static_cast<int32_t>(value));
}

std::string_view unquoted(std::string_view text) {
  size_t first = text.find_first_not_of('"');
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  return text.substr(0, text.find('"'));
}

void unquote(std::string& text) {
  std::string_view kept = unquoted(text);
  size_t offset = static_cast<size_t>(kept.data() - text.data());
  text.erase(0, offset);
  text.resize(kept.size());
}

namespace {

bool is_comment(std::string_view line) {
  return !line.empty() && line[0] == ';';
}
bool is_attribute(std::string_view line) {
  return !line.empty() && (line[0] == ';' || line[0] == '*');
}

// One pass of the loader over the reader, with the line buffer it reuses
// for every line, and the copy of each text into its slot.
class Loader {
 public:
  Loader(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer,
         const CopyHook& before_copy)
      : file_(file), kb_(kb), hour_(hour), observer_(observer), before_copy_(before_copy) {
    line_.reserve(kKbLineBuffer);
  }

  void greeting_block() {
    if (!read_past_comments(-1)) return;
    kb_.greeting_count = parse_count(line_);
    report(LineRole::GreetingCount);
    for (int i = 0; i < kb_.greeting_count; ++i) {
      if (!read()) return;
      if (is_comment(line_)) {
        report(LineRole::GreetingComment, -1, i);
        continue;
      }
      report(LineRole::Greeting, -1, i);
      if (i < kGreetingCapacity) store_template(kb_.greetings[i]);
    }
  }

  void records() {
    kb_.topic_count = 0;
    if (kb_.topics.size() < static_cast<size_t>(kTopicCapacity)) create_topic_table(kb_);
    for (;;) {
      if (!read_past_comments(-1)) return;
      if (line_ == kNoMatchHeader) {
        if (!nomatch_block()) return;
        continue;
      }
      if (!topic_record(kb_.topic_count)) return;
      if (++kb_.topic_count == kTopicCapacity) return;
    }
  }

 private:
  // The header line has been read.
  bool nomatch_block() {
    report(LineRole::NoMatchHeader);
    if (!read()) return false;
    kb_.nomatch_count = parse_count(line_);
    report(LineRole::NoMatchCount);
    for (int i = 0; i < kb_.nomatch_count; ++i) {
      if (!read()) return false;
      if (is_comment(line_)) {
        report(LineRole::NoMatchComment, -1, i);
        continue;
      }
      report(LineRole::NoMatch, -1, i);
      if (i < kNoMatchCapacity) store_template(kb_.nomatches[i]);
    }
    return true;
  }

  // The context line has been read. False when the file ends inside the
  // record, which then does not count.
  bool topic_record(int index) {
    Topic& topic = kb_.topics[index];
    report(LineRole::Context, index);
    if (!line_.empty()) store(topic.context, line_);

    if (!read_past_comments(index)) return false;
    report(LineRole::Keyword, index);
    store(topic.keyword, unquoted(line_));

    int alias = 0;
    if (!read()) return false;
    while (is_attribute(line_)) {
      if (std::string_view(line_).starts_with(kAliasPrefix)) {
        report(LineRole::Alias, index, alias);
        if (alias < kAliasCapacity)
          store(topic.aliases[alias],
                unquoted(std::string_view(line_).substr(kAliasPrefix.size())));
        ++alias;
      } else {
        report(LineRole::Attribute, index);
      }
      if (!read()) return false;
    }

    int responses = parse_count(line_);
    report(LineRole::ResponseCount, index);
    for (int i = 0; i < responses; ++i) {
      if (!read()) return false;
      if (is_comment(line_)) {
        report(LineRole::ResponseComment, index, i);
        continue;
      }
      report(LineRole::Response, index, i);
      if (i < kResponseCapacity) store_template(topic.responses[i]);
    }
    return true;
  }

  bool read() { return file_.read_kb_line(line_); }

  // Reads up to the first line that is not a comment line.
  bool read_past_comments(int topic) {
    for (;;) {
      if (!read()) return false;
      if (!is_comment(line_)) return true;
      report(LineRole::Comment, topic);
    }
  }

  void report(LineRole role, int topic = -1, int slot = -1) {
    if (observer_) observer_(LineEvent{file_.line_number(), role, topic, slot, line_});
  }

  // The one allocation of a stored text, at its final length.
  void store(Slot& slot, std::string_view text) {
    if (before_copy_) before_copy_(text.size());
    slot.emplace(text);
  }

  void store_template(Slot& slot) {
    expand_load_tokens(line_, hour_);
    store(slot, line_);
  }

  KbReader& file_;
  KnowledgeBase& kb_;
  int hour_;
  const LoadObserver& observer_;
  const CopyHook& before_copy_;
  std::string line_;
};

}  // namespace

// Out of line, with the loading: the records are copied thousands of
// times over, which the web build keeps out of the code that runs its
// destructors when a run ends in a wait.
void create_topic_table(KnowledgeBase& kb) {
  kb.topics.assign(kTopicCapacity, Topic{});
}

void load_greetings(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer,
                    const CopyHook& before_copy) {
  Loader(file, kb, hour, observer, before_copy).greeting_block();
}

void load_topics(KbReader& file, KnowledgeBase& kb, int hour, const LoadObserver& observer,
                 const CopyHook& before_copy) {
  Loader(file, kb, hour, observer, before_copy).records();
}

}  // namespace mirdlek
