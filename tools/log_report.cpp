#include "log_report.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "check/edit_distance.h"
#include "console/ascii.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "console/run_end.h"
#include "conversation/log.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "conversation/run.h"
#include "conversation/startup.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/numbering.h"
#include "knowledge/load_tokens.h"
#include "knowledge/tokens.h"
#include "log_reader.h"

namespace mirdlek {

namespace {

// A template as pieces of fixed text between its reply tokens, each in its
// logged form. A logged reply comes from the template when it holds the
// pieces in order, the first at its start and the last at its end: what
// stands between them is what the tokens put in (the phrase, the time...).
struct TemplateShape {
  std::vector<std::string> pieces;  // one more than the tokens

  explicit TemplateShape(std::string_view text) {
    std::string piece;
    while (!text.empty()) {
      const TokenInfo* found = nullptr;
      for (const TokenInfo& info : kTokens)
        if (info.phase == TokenPhase::Reply && starts_with_token(text, info)) found = &info;
      if (!found) {
        piece += text.front();
        text.remove_prefix(1);
        continue;
      }
      pieces.push_back(logged_text_of(piece));
      piece.clear();
      text.remove_prefix(found->text.size());
    }
    pieces.push_back(logged_text_of(piece));
  }
  bool has_tokens() const { return pieces.size() > 1; }

  bool fits(std::string_view logged) const {
    if (!has_tokens()) return logged == pieces[0];
    if (!logged.starts_with(pieces.front()) || !logged.ends_with(pieces.back())) return false;
    if (pieces.front().size() + pieces.back().size() > logged.size()) return false;
    size_t at = pieces.front().size();
    size_t end = logged.size() - pieces.back().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
      size_t found = logged.substr(0, end).find(pieces[i], at);
      if (found == std::string_view::npos) return false;
      at = found + pieces[i].size();
    }
    return true;
  }
};

std::vector<std::string> words_in(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

std::string without_blanks(std::string_view text) {
  std::string kept;
  for (char c : text)
    if (c != ' ') kept += c;
  return kept;
}

// A phrase in the forms its nearness to a question is weighed in.
struct PhraseForms {
  int phrase = kKeywordPhrase;
  std::string stored;              // as the topic holds it
  std::string capitals;            // its letters a to z in capitals
  std::string bare;                // in capitals, without blanks
  std::string core;                // in capitals, without blanks at its ends
  std::vector<std::string> words;  // of the core

  PhraseForms(int number, std::string_view text)
      : phrase(number), stored(text), capitals(in_capitals(text)) {
    bare = without_blanks(capitals);
    core = trimmed(capitals);
    words = words_in(core);
  }
};

// The fixed reply as a person reads it, without the line end it types.
std::string nothing_left_text() {
  std::string_view text = kNothingLeftReply;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

std::string without_appended_blank(std::string_view question) {
  if (!question.empty() && question.back() == ' ') question.remove_suffix(1);
  return std::string(question);
}

}  // namespace

// The knowledge base loaded at one start-up hour, with its replies indexed
// by their logged text, to tell which of its texts a logged reply is.
struct LogReport::KbAtHour {
  LoadedKb loaded;
  std::unique_ptr<PhraseIndex> phrase_index;  // of `loaded`, shared by every run replayed on it
  std::unordered_map<std::string, LogAnswer> plain;  // texts without reply tokens
  std::vector<std::pair<TemplateShape, LogAnswer>> shaped;

  // How many topics hold each word in their phrases, in capitals: a word
  // that many topics share points at none of them.
  std::unordered_map<std::string, int> word_topics;
  // By topic, the forms of its phrases that nearness is weighed in.
  std::vector<std::vector<PhraseForms>> phrases;

  explicit KbAtHour(LoadedKb kb)
      : loaded(std::move(kb)), phrase_index(std::make_unique<PhraseIndex>(loaded.kb)) {
    const KnowledgeBase& base = loaded.kb;
    phrases.resize(static_cast<size_t>(base.topic_count));
    for (int topic = 0; topic < base.topic_count; ++topic) {
      std::set<std::string> words;
      for (int phrase = kKeywordPhrase; phrase < kAliasCapacity; ++phrase) {
        const Slot& slot = phrase_slot(base.topics[topic], phrase);
        if (!slot || trimmed(*slot).empty()) continue;
        PhraseForms forms(phrase, *slot);
        words.insert(forms.words.begin(), forms.words.end());
        phrases[static_cast<size_t>(topic)].push_back(std::move(forms));
      }
      for (const std::string& word : words) ++word_topics[word];
    }
    add(kNothingLeftReply, {LogAnswer::Kind::NothingLeft, -1, -1});
    add(kThankYouReply, {LogAnswer::Kind::RanOut, -1, -1});
    for (int slot = 0; slot < std::min<int>(base.nomatch_count, kNoMatchCapacity); ++slot)
      if (base.nomatches[slot]) add(*base.nomatches[slot], {LogAnswer::Kind::NoMatch, -1, slot});
    for (int topic = 0; topic < base.topic_count; ++topic)
      for (int slot = 0; slot < kResponseCapacity; ++slot)
        if (const Slot& response = base.topics[topic].responses[slot]; response)
          add(*response, {LogAnswer::Kind::Response, topic, slot});
  }

  void add(std::string_view text, LogAnswer answer) {
    TemplateShape shape(text);
    if (shape.has_tokens())
      shaped.emplace_back(std::move(shape), answer);
    else
      plain.emplace(shape.pieces[0], answer);
  }

  // Which of the texts a logged reply is, the first that fits.
  LogAnswer answer_of(std::string_view logged) const {
    if (auto it = plain.find(std::string(logged)); it != plain.end()) return it->second;
    for (const auto& [shape, answer] : shaped)
      if (shape.fits(logged)) return answer;
    return LogAnswer{};
  }
};

namespace {

// What the engine did with one question of the replay.
struct EngineTurn {
  LogAnswer answer;
  std::string template_text;
  std::string reply_text;
  bool replied = false;
};

// Replays one run of a log through the engine: the run's questions are
// typed as the engine asks for a line, and each logged reply is set beside
// the engine's. The log is read only as far as the engine has got.
class RunReplay : public ConversationObserver {
 public:
  RunReplay(LogReport& report, LogReader& reader, const std::string& file, const LogEntry& header)
      : report_(report), reader_(reader), kb_(report.kb_at(header.time.hour)) {
    header_place_ = LogPlace{file, header.line, header.date, header.time};
  }

  // Runs the conversation to its end; returns the header of the next run,
  // if the log goes on.
  std::optional<LogEntry> run() {
    Keys keys(*this, LocalTime{header_place_.date, header_place_.time, 0});
    Console console(keys);
    RunSources sources;  // no log: nothing is written anywhere
    sources.knowledge_base = &kb_.loaded.kb;
    sources.phrase_index = kb_.phrase_index.get();
    converse(console, sources, this);
    engine_ended_ = true;
    while (next_question()) {
    }
    return std::move(next_header_);
  }

  // The engine wants the next question: the logged replies to the one
  // before are read and weighed, then the next logged question is typed.
  std::optional<std::string> next_question() {
    if (log_run_over_) return std::nullopt;
    std::optional<LogEntry> first_reply;
    for (;;) {
      std::optional<LogEntry> entry = reader_.next();
      if (entry && entry->cut) report_.count_cut_entry();
      if (!entry || entry->kind == LogEntry::Kind::Header) {
        finish_turn(first_reply);
        finish_run();
        log_run_over_ = true;
        next_header_ = std::move(entry);
        return std::nullopt;
      }
      if (entry->kind == LogEntry::Kind::Reply) {
        if (!first_reply) first_reply = std::move(entry);
        continue;
      }
      finish_turn(first_reply);
      if (entry->cut) continue;  // the run ends with it: nothing answered it
      asked_ = std::move(entry);
      turn_ = EngineTurn{};
      engine_answered_ = false;
      return without_appended_blank(asked_->text);
    }
  }

  void on_line(std::string_view) override {
    engine_answered_ = true;
    turn_ = EngineTurn{};
  }
  void on_ready(const KnowledgeBase&, const ConversationProgress& progress) override {
    agent_name_ = progress.agent_name;
  }
  void on_choice(const ConversationProgress&, std::string_view,
                 const std::optional<TopicChoice>& choice) override {
    if (choice) turn_.answer.topic = choice->topic;
  }
  void on_response(int topic, int slot) override {
    turn_.answer = {LogAnswer::Kind::Response, topic, slot};
  }
  void on_nothing_left(int topic) override {
    turn_.answer = {LogAnswer::Kind::NothingLeft, topic, -1};
  }
  void on_nomatch(int slot) override { turn_.answer = {LogAnswer::Kind::NoMatch, -1, slot}; }
  void on_no_nomatch_left() override { turn_.answer = {LogAnswer::Kind::RanOut, -1, -1}; }
  void on_reply(std::string_view template_text, std::string_view reply_text) override {
    if (!engine_answered_ || turn_.replied) return;  // the greeting, or the farewell after
    turn_.template_text = template_text;
    turn_.reply_text = reply_text;
    turn_.replied = true;
  }

 private:
  // The engine's console: it types the logged questions, shows nothing.
  class Keys : public MemoryBackend {
   public:
    Keys(RunReplay& replay, LocalTime start) : MemoryBackend(start), replay_(replay) {}
    void output(unsigned char, bool) override {}
    Key next_key() override {
      if (keys_.empty()) {
        std::optional<std::string> question = replay_.next_question();
        if (!question) return Key{Key::Kind::End, 0};
        for (char c : *question) keys_.push_back(static_cast<unsigned char>(c));
        keys_.push_back(kKeyEnter);
      }
      int code = keys_.front();
      keys_.pop_front();
      return Key{Key::Kind::Byte, code};
    }

   private:
    RunReplay& replay_;
    std::deque<int> keys_;
  };

  bool same_reply(const LogEntry& logged) const {
    if (!turn_.replied) return false;
    std::string entry = ConversationLog::reply_entry(agent_name_, turn_.reply_text);
    // A cut entry is a start of the entry, a line end perhaps put after it
    // so that the next run's header begins a line of its own.
    if (logged.cut) {
      std::string_view start = logged.bytes;
      if (start.ends_with("\r\n")) start.remove_suffix(2);
      return std::string_view(entry).starts_with(start);
    }
    return entry == logged.bytes || TemplateShape(turn_.template_text).fits(logged.text);
  }

  // The logged reply's answer when the engine gave another: which text of
  // the knowledge base it is. A fixed reply after every response names the
  // topic the engine chooses now, the nearest it can say.
  LogAnswer logged_answer(const LogEntry& logged) const {
    if (logged.cut) return LogAnswer{};
    LogAnswer answer = kb_.answer_of(logged.text);
    if (answer.kind == LogAnswer::Kind::NothingLeft && engine_answered_)
      answer.topic = turn_.answer.topic;
    return answer;
  }

  void finish_turn(const std::optional<LogEntry>& reply) {
    if (!asked_) return;
    LogEntry asked = std::move(*asked_);
    asked_.reset();
    LogPlace place = header_place_;
    place.line = asked.line;
    remember(without_appended_blank(asked.text));
    if (!reply) return;  // the run was cut before its reply
    bool engine_gave = engine_answered_ && !engine_ended_before_;
    LogAnswer now = engine_gave ? turn_.answer : LogAnswer{LogAnswer::Kind::Ended, -1, -1};
    bool same = engine_gave && same_reply(*reply);
    LogAnswer logged = same ? now : logged_answer(*reply);
    report_.count_turn(asked.text, place, logged, now, same);
    if (logged.kind == LogAnswer::Kind::RanOut) ran_out_ = true;
    if (engine_ended_) engine_ended_before_ = true;
  }

  void remember(std::string question) {
    last_questions_.push_back(std::move(question));
    if (last_questions_.size() > LogReport::kLastQuestions)
      last_questions_.erase(last_questions_.begin());
  }

  void finish_run() {
    if (ran_out_) report_.count_ran_out(header_place_, last_questions_);
  }

  LogReport& report_;
  LogReader& reader_;
  const LogReport::KbAtHour& kb_;
  LogPlace header_place_;
  std::string agent_name_;
  std::optional<LogEntry> asked_;     // the logged question the engine is answering
  EngineTurn turn_;                   // what the engine did with it
  bool engine_answered_ = false;      // the engine took the question typed last
  bool engine_ended_ = false;         // the engine's conversation is over
  bool engine_ended_before_ = false;  // ...and it was over before the question now weighed
  bool ran_out_ = false;
  bool log_run_over_ = false;  // the log's run has ended: a header or the end of the file
  std::vector<std::string> last_questions_;
  std::optional<LogEntry> next_header_;
};

}  // namespace

LogReport::LogReport(std::string kb_file, std::string kb_bytes)
    : kb_file_(std::move(kb_file)), kb_bytes_(std::move(kb_bytes)) {
  chosen_.assign(static_cast<size_t>(base().kb.topic_count), 0);
}

LogReport::~LogReport() = default;
LogReport::LogReport(LogReport&&) noexcept = default;
LogReport& LogReport::operator=(LogReport&&) noexcept = default;

const LogReport::KbAtHour& LogReport::kb_at(int hour) {
  std::unique_ptr<KbAtHour>& kb = kbs_[std::string(time_of_day_word(hour, true))];
  if (!kb) kb = std::make_unique<KbAtHour>(load_kb_bytes(kb_bytes_, hour));
  return *kb;
}

const LoadedKb& LogReport::base() const {
  if (kbs_.empty()) const_cast<LogReport*>(this)->kb_at(0);
  return kbs_.begin()->second->loaded;
}

void LogReport::read_log(std::istream& log, const std::string& name) {
  ++totals_.logs;
  logs_.push_back(name);
  LogReader reader(log);
  std::optional<LogEntry> header = reader.next();
  while (header) {
    // The reader gives a header first, or fails.
    if (header->cut) {
      count_cut_entry();
      header = reader.next();
      continue;
    }
    count_run();
    RunReplay replay(*this, reader, name, *header);
    header = replay.run();
  }
}

void LogReport::count_turn(const std::string& question, const LogPlace& place,
                           const LogAnswer& logged, const LogAnswer& now, bool same) {
  ++totals_.questions;
  bool no_topic = logged.kind == LogAnswer::Kind::NoMatch || logged.kind == LogAnswer::Kind::RanOut;
  std::string key = understand_line(without_appended_blank(question)).search_text;
  if (no_topic) {
    UnansweredQuestion& group = unanswered_[key];
    if (group.count++ == 0) {
      group.order = static_cast<int>(unanswered_.size());
      group.question = without_appended_blank(question);
      group.hour = place.time.hour;
    }
    if (group.places.size() < kPlacesShown) group.places.push_back(place);
  }
  bool chose =
      logged.kind == LogAnswer::Kind::Response || logged.kind == LogAnswer::Kind::NothingLeft;
  if (chose && logged.topic >= 0 && logged.topic < static_cast<int>(chosen_.size()))
    ++chosen_[static_cast<size_t>(logged.topic)];
  if (logged.kind == LogAnswer::Kind::NothingLeft) ++nothing_left_[logged.topic];
  if (same) return;
  std::string difference_key = key + '\n' + describe(logged) + '\n' + describe(now);
  Difference& difference = differences_[difference_key];
  if (difference.count++ == 0) {
    difference.question = without_appended_blank(question);
    difference.logged = logged;
    difference.now = now;
    difference.first = place;
  }
}

void LogReport::count_ran_out(const LogPlace& header, const std::vector<std::string>& last) {
  ++totals_.ran_out_runs;
  if (ran_out_.size() < kRunsListed) ran_out_.push_back({header, last});
}

std::vector<UnansweredQuestion> LogReport::unanswered_by_count() const {
  std::vector<UnansweredQuestion> questions;
  for (const auto& [key, group] : unanswered_) questions.push_back(group);
  std::stable_sort(questions.begin(), questions.end(),
                   [](const UnansweredQuestion& a, const UnansweredQuestion& b) {
                     return a.count != b.count ? a.count > b.count : a.order < b.order;
                   });
  return questions;
}

namespace {

std::string two_digits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

std::string run_date(const LogPlace& place) {
  return two_digits(place.date.day) + "/" + two_digits(place.date.month) + "/" +
         std::to_string(place.date.year);
}

std::string run_time(const LogPlace& place) {
  return two_digits(place.time.hour) + ":" + two_digits(place.time.minute);
}

std::string place_name(const LogPlace& place) {
  return escape_text(place.file) + ":" + std::to_string(place.line) + " (run of " +
         run_date(place) + " " + run_time(place) + ")";
}

std::string times(int count) {
  return count == 1 ? "once" : std::to_string(count) + " times";
}

std::vector<std::string> words_of(std::string_view text) {
  return words_in(text);
}

// The stretches of `count` words of the question, joined by one blank.
std::vector<std::string> windows_of(const std::vector<std::string>& words, size_t count) {
  std::vector<std::string> windows;
  for (size_t start = 0; start + count <= words.size(); ++start) {
    std::string window = words[start];
    for (size_t i = 1; i < count; ++i) window += " " + words[start + i];
    windows.push_back(window);
  }
  return windows;
}

// Phrases shorter than this are not weighed as one edit away: a slip in a
// word of three letters makes another word.
constexpr size_t kShortestNearPhrase = 4;
constexpr size_t kShortestSharedWord = 3;
// A word in the phrases of more topics than this is too common to point at one.
constexpr int kMostTopicsOfSharedWord = 2;
constexpr size_t kNearTopicsShown = 3;

// A question no topic answered, in the forms phrases are set beside.
struct QuestionForms {
  std::string search_text;  // normalised, in capitals, as the matcher sees it
  std::string bare;         // without blanks
  std::vector<std::string> words;
  std::vector<std::vector<std::string>> windows;  // by word count, its stretches of words

  explicit QuestionForms(std::string_view question)
      : search_text(understand_line(question).search_text) {
    bare = without_blanks(search_text);
    words = words_of(search_text);
    windows.resize(kAliasCapacity + 2);
  }
  const std::vector<std::string>& windows_of_count(size_t count) {
    if (count >= windows.size()) windows.resize(count + 1);
    if (windows[count].empty()) windows[count] = windows_of(words, count);
    return windows[count];
  }
};

// How near one phrase of a topic comes to a question no topic answered.
std::optional<NearTopic> phrase_nearness(int topic, const PhraseForms& phrase,
                                         QuestionForms& question,
                                         const std::unordered_map<std::string, int>& word_topics) {
  auto name = [&phrase] { return mirdlek::quoted(phrase.stored); };
  if (phrase.bare.size() >= kShortestSharedWord &&
      question.bare.find(phrase.bare) != std::string::npos)
    return NearTopic{topic, 1, "phrase " + name() + " would match but for its blanks"};
  if (phrase.capitals != phrase.stored &&
      question.search_text.find(phrase.capitals) != std::string::npos)
    return NearTopic{topic, 1, "phrase " + name() + " would match in capitals"};
  const std::string& core = phrase.core;
  if (core.size() >= kShortestNearPhrase && !phrase.words.empty()) {
    for (const std::string& window : question.windows_of_count(phrase.words.size()))
      // One slip in four letters or more leaves the first or the last letter.
      if (window.size() + 1 >= core.size() && window.size() <= core.size() + 1 &&
          (window.front() == core.front() || window.back() == core.back()) &&
          edit_distance(window, core) == 1)
        return NearTopic{topic, 2,
                         "phrase " + name() + " is one edit away from " + mirdlek::quoted(window)};
  }
  std::string shared;
  int count = 0;
  for (const std::string& word : phrase.words) {
    if (word.size() < kShortestSharedWord) continue;
    auto topics = word_topics.find(word);
    if (topics == word_topics.end() || topics->second > kMostTopicsOfSharedWord) continue;
    if (std::find(question.words.begin(), question.words.end(), word) == question.words.end())
      continue;
    shared += (count++ ? ", " : "") + word;
  }
  if (count == 0) return std::nullopt;
  return NearTopic{
      topic, 3,
      "phrase " + name() + " shares " + (count == 1 ? "the word " : "the words ") + shared};
}

// A topic whose phrase is in the question passed it over, now at least:
// its context, or no response; or it takes the question now.
std::optional<NearTopic> phrase_in_question(const KnowledgeBase& kb, int topic,
                                            std::string_view search_text) {
  std::optional<PhraseFound> found = find_topic_phrase(kb.topics[topic], search_text);
  if (!found) return std::nullopt;
  std::string phrase = phrase_slot(kb.topics[topic], found->phrase).value_or("");
  if (trimmed(phrase).empty()) return std::nullopt;  // a blank phrase is in every question
  std::string name = mirdlek::quoted(phrase);
  const Slot& context = kb.topics[topic].context;
  if (!topic_has_responses(kb, topic))
    return NearTopic{topic, 0, "phrase " + name + " is in it, but the topic has no response"};
  if (context)
    return NearTopic{topic, 0,
                     "phrase " + name +
                         " is in it, but the topic answers only right after a "
                         "reply its context " +
                         mirdlek::quoted(*context) + " fits"};
  return NearTopic{topic, 0, "phrase " + name + " is in it: the topic takes it now"};
}

}  // namespace

std::vector<NearTopic> LogReport::nearest_topics(const UnansweredQuestion& question) const {
  auto it = kbs_.find(time_of_day_word(question.hour, true));
  const KbAtHour& at_hour = it == kbs_.end() ? *kbs_.begin()->second : *it->second;
  const KnowledgeBase& kb = at_hour.loaded.kb;
  QuestionForms forms(question.question);
  std::vector<NearTopic> near;
  for (int topic = 0; topic < kb.topic_count; ++topic) {
    std::optional<NearTopic> best = phrase_in_question(kb, topic, forms.search_text);
    for (const PhraseForms& phrase : at_hour.phrases[static_cast<size_t>(topic)]) {
      if (best && best->rank <= 1) break;
      std::optional<NearTopic> found = phrase_nearness(topic, phrase, forms, at_hour.word_topics);
      if (found && (!best || found->rank < best->rank)) best = found;
    }
    if (best) near.push_back(*best);
  }
  std::stable_sort(near.begin(), near.end(),
                   [](const NearTopic& a, const NearTopic& b) { return a.rank < b.rank; });
  if (near.size() > kNearTopicsShown) near.resize(kNearTopicsShown);
  return near;
}

std::string LogReport::describe(const LogAnswer& answer) const {
  const LoadedKb& loaded = base();
  std::string topic = answer.topic >= 0 ? topic_reference(loaded, answer.topic) : "a topic";
  switch (answer.kind) {
    case LogAnswer::Kind::Response:
      return topic + ", " + response_name(answer.slot);
    case LogAnswer::Kind::NothingLeft:
      return topic + ", every response given: " + mirdlek::quoted(nothing_left_text());
    case LogAnswer::Kind::NoMatch:
      return "no topic: " + nomatch_name(answer.slot);
    case LogAnswer::Kind::RanOut:
      return "no topic, and no no-match reply left: the conversation ends";
    case LogAnswer::Kind::Unknown:
      return "a reply " + escape_text(kb_file_) + " does not hold";
    case LogAnswer::Kind::Ended:
      return "the conversation has ended before it";
  }
  return "";
}

std::string LogReport::text() const {
  std::ostringstream out;
  const LoadedKb& loaded = base();
  out << totals_.questions << (totals_.questions == 1 ? " question in " : " questions in ")
      << totals_.runs << (totals_.runs == 1 ? " run" : " runs") << " of " << totals_.logs
      << (totals_.logs == 1 ? " log" : " logs") << ", replayed on " << escape_text(kb_file_);
  if (totals_.cut_entries)
    out << "; " << totals_.cut_entries
        << (totals_.cut_entries == 1 ? " entry cut short" : " entries cut short");
  out << "\n";

  std::vector<UnansweredQuestion> unanswered = unanswered_by_count();
  out << "\nQuestions no topic answered, most asked first:\n";
  if (unanswered.empty()) out << "  none\n";
  for (const UnansweredQuestion& question : unanswered) {
    out << "  " << mirdlek::quoted(question.question) << " asked " << times(question.count) << "\n";
    for (const LogPlace& place : question.places) out << "    at " << place_name(place) << "\n";
    if (question.count > static_cast<int>(question.places.size()))
      out << "    and " << question.count - static_cast<int>(question.places.size()) << " more\n";
    for (const NearTopic& near : nearest_topics(question))
      out << "    near " << topic_reference(loaded, near.topic) << ": " << near.why << "\n";
  }

  out << "\nQuestions answered " << mirdlek::quoted(nothing_left_text())
      << " (the topic needs more responses):\n";
  if (nothing_left_.empty()) out << "  none\n";
  for (const auto& [topic, count] : nothing_left_)
    out << "  "
        << (topic >= 0 ? topic_reference(loaded, topic) : std::string("a topic not known now"))
        << ": " << times(count) << "\n";

  out << "\nRuns that ended because the no-match replies ran out:\n";
  if (ran_out_.empty()) out << "  none\n";
  for (const RanOutRun& run : ran_out_) {
    out << "  " << place_name(run.header) << ", its last questions:";
    for (const std::string& question : run.last_questions) out << " " << mirdlek::quoted(question);
    out << "\n";
  }
  if (totals_.ran_out_runs > static_cast<int>(ran_out_.size()))
    out << "  and " << totals_.ran_out_runs - static_cast<int>(ran_out_.size()) << " more\n";

  out << "\nHow often each topic answered:\n";
  std::string never;
  for (size_t topic = 0; topic < chosen_.size(); ++topic) {
    if (chosen_[topic] == 0) {
      never += "  " + topic_reference(loaded, static_cast<int>(topic)) + "\n";
      continue;
    }
    out << "  " << topic_reference(loaded, static_cast<int>(topic)) << ": " << times(chosen_[topic])
        << "\n";
  }
  if (never.size() == 0 && chosen_.empty()) out << "  the knowledge base has no topic\n";
  out << "\nTopics that never answered:\n" << (never.empty() ? "  none\n" : never);

  out << "\nQuestions " << escape_text(kb_file_) << " answers differently now:\n";
  if (differences_.empty()) out << "  none: it answers every logged question as the log shows\n";
  std::vector<const Difference*> listed;
  for (const auto& [key, difference] : differences_) listed.push_back(&difference);
  std::stable_sort(listed.begin(), listed.end(), [](const Difference* a, const Difference* b) {
    return a->first.file != b->first.file ? a->first.file < b->first.file
                                          : a->first.line < b->first.line;
  });
  for (const Difference* difference : listed) {
    out << "  " << place_name(difference->first) << ": " << mirdlek::quoted(difference->question);
    if (difference->count > 1) out << ", asked " << times(difference->count);
    out << "\n    the log: " << describe(difference->logged)
        << "\n    now:     " << describe(difference->now) << "\n";
  }
  return out.str();
}

std::string LogReport::samples() const {
  std::string lines;
  // Blanks at the end of a question change nothing of how it is matched.
  for (const UnansweredQuestion& question : unanswered_by_count())
    lines +=
        ";? " + question.question.substr(0, question.question.find_last_not_of(' ') + 1) + "\n";
  return lines;
}

namespace {

nlohmann::json place_json(const LogPlace& place) {
  return {{"file", place.file},
          {"line", place.line},
          {"run_date", run_date(place)},
          {"run_time", run_time(place)}};
}

}  // namespace

std::string LogReport::json() const {
  using nlohmann::json;
  const LoadedKb& loaded = base();
  auto topic_json = [&loaded](int topic) {
    json entry = {{"topic", entry_number(topic)}};
    if (topic >= 0 && topic < static_cast<int>(loaded.topics.size())) {
      entry["line"] = loaded.topics[static_cast<size_t>(topic)].keyword_line;
      const Slot& keyword = loaded.kb.topics[topic].keyword;
      entry["keyword"] = keyword ? *keyword : "";
    }
    return entry;
  };
  json report = {{"knowledge_base", kb_file_},
                 {"logs", logs_},
                 {"runs", totals_.runs},
                 {"questions", totals_.questions},
                 {"cut_entries", totals_.cut_entries}};
  json& unanswered = report["unanswered"] = json::array();
  for (const UnansweredQuestion& question : unanswered_by_count()) {
    json entry = {{"question", question.question}, {"count", question.count}};
    json& places = entry["asked_at"] = json::array();
    for (const LogPlace& place : question.places) places.push_back(place_json(place));
    json& near = entry["near"] = json::array();
    for (const NearTopic& topic : nearest_topics(question)) {
      json item = topic_json(topic.topic);
      item["why"] = topic.why;
      near.push_back(item);
    }
    unanswered.push_back(entry);
  }
  json& nothing_left = report["nothing_left"] = json::array();
  for (const auto& [topic, count] : nothing_left_) {
    json entry = topic >= 0 ? topic_json(topic) : json{{"topic", nullptr}};
    entry["count"] = count;
    nothing_left.push_back(entry);
  }
  json& ran_out = report["ran_out"] = json::array();
  for (const RanOutRun& run : ran_out_) {
    json entry = place_json(run.header);
    entry["last_questions"] = run.last_questions;
    ran_out.push_back(entry);
  }
  report["ran_out_runs"] = totals_.ran_out_runs;
  json& topics = report["topics"] = json::array();
  json& never = report["never_answered"] = json::array();
  for (size_t topic = 0; topic < chosen_.size(); ++topic) {
    json entry = topic_json(static_cast<int>(topic));
    entry["answered"] = chosen_[topic];
    topics.push_back(entry);
    if (chosen_[topic] == 0) never.push_back(topic_json(static_cast<int>(topic)));
  }
  json& differences = report["answered_differently"] = json::array();
  for (const auto& [key, difference] : differences_) {
    json entry = place_json(difference.first);
    entry["question"] = difference.question;
    entry["count"] = difference.count;
    entry["logged"] = describe(difference.logged);
    entry["now"] = describe(difference.now);
    differences.push_back(entry);
  }
  // ASCII only, every other byte escaped: nothing of a log reaches a
  // terminal as it stands, and bytes that are no UTF-8 are replaced.
  return report.dump(2, ' ', true, json::error_handler_t::replace) + "\n";
}

}  // namespace mirdlek
