#include "trace.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/keys.h"
#include "console/memory_backend.h"
#include "conversation/observer.h"
#include "conversation/progress.h"
#include "conversation/run.h"
#include "kb/display.h"
#include "kb/numbering.h"
#include "kb/pass_reason.h"
#include "reply/expand.h"

namespace mirdlek {

namespace {

// Where each stored text came from, for the report.
struct SourceLines {
  std::map<int, int> greetings;                  // slot -> line
  std::map<int, int> nomatches;                  // slot -> line of the text it now holds
  std::map<std::pair<int, int>, int> responses;  // (topic, slot) -> line

  explicit SourceLines(const LoadedKb& loaded) {
    for (const KbLine& line : loaded.lines) {
      if (line.role == LineRole::Greeting) greetings[line.slot] = line.line_number;
      if (line.role == LineRole::NoMatch) nomatches[line.slot] = line.line_number;
      if (line.role == LineRole::Response) responses[{line.topic, line.slot}] = line.line_number;
    }
  }
  template <typename Key>
  static std::string at(const std::map<Key, int>& lines, const Key& key) {
    auto it = lines.find(key);
    return it == lines.end() ? std::string() : " (line " + std::to_string(it->second) + ")";
  }
};

// Reports what the engine does, as it does it.
class TraceReport : public ConversationObserver {
 public:
  TraceReport(const LoadedKb& loaded, std::ostream& out, const TraceOptions& options)
      : loaded_(loaded), out_(out), options_(options), sources_(loaded) {}

  void on_greeting(int slot, bool holds_text) override {
    if (holds_text)
      note(greeting_name(slot) + SourceLines::at(sources_.greetings, slot));
    else
      note(greeting_name(slot) + " holds no text: an empty greeting");
  }
  void on_line(std::string_view line) override {
    show_typed_reply();
    note("");
    note("Question> " + escape_text(line));
  }
  void on_farewell_word() override { note("  farewell word"); }
  void on_ready(const KnowledgeBase&, const ConversationProgress& progress) override {
    agent_name_ = progress.agent_name;
  }
  void on_choice(const ConversationProgress& state, std::string_view search_text,
                 const std::optional<TopicChoice>& choice) override {
    note("  normalised " + quoted(state.question_text));
    if (options_.why_all)
      explain_passed_over(state, search_text, choice);
    else if (options_.why)
      explain_near_misses_before(state, search_text, choice);
    if (choice)
      note("  " + topic_reference(loaded_, choice->topic) + ", phrase " +
           quoted(phrase_text(kb().topics[choice->topic], choice->found)) + " typed as " +
           quoted(choice->matched_keyword));
    if (options_.why && choice) explain_near_misses_after(state, search_text, choice->topic);
  }
  void on_response(int topic, int slot) override {
    note("  " + response_name(slot) +
         SourceLines::at(sources_.responses, std::make_pair(topic, slot)));
  }
  void on_nothing_left(int) override { note("  every response given: the fixed reply"); }
  void on_nomatch(int slot) override {
    note("  no topic: " + nomatch_name(slot) + SourceLines::at(sources_.nomatches, slot));
  }
  void on_no_nomatch_left() override { note("  no topic, and no no-match reply left"); }
  void on_reply(std::string_view, std::string_view reply_text) override {
    note(std::string(agent_name_) + "> " + escape_text(reply_text));
    if (options_.screen) typing_ = Typing{};
  }
  void on_reply_typed() override { show_typed_reply(); }
  void on_reply_cut(size_t full_length) override {
    if (typing_) typing_->full_length = full_length;
  }
  void on_log_entry(std::string_view bytes) override {
    if (options_.log_entries) out_ << bytes;
  }
  void on_end(ConversationEnd end) override {
    show_typed_reply();
    note(end == ConversationEnd::ReachedBye ? "the typing reaches *BYE*: the conversation ends"
                                            : "the conversation ends");
  }

  // Every code the console was given, in order.
  void on_console_code(unsigned char code) {
    if (typing_) typing_->codes += static_cast<char>(code);
  }

  // The reply typed last, as its rows of the screen read once the typing is
  // done: wrapped as the typing wraps it, every typo taken back.
  void show_typed_reply() {
    if (!typing_) return;
    Typing typed = std::move(*typing_);
    typing_.reset();
    Screen paper;
    std::string prompt = agent_name_ + "> ";
    for (char c : prompt) paper.put(static_cast<unsigned char>(c));
    for (char c : typed.codes) paper.put(static_cast<unsigned char>(c));
    int last = paper.cursor_row();
    while (last > 1 && paper.row_text(last).find_first_not_of(' ') == std::string::npos) --last;
    for (int row = 1; row <= last; ++row) {
      std::string text = paper.row_text(row);
      text.erase(text.find_last_not_of(' ') + 1);
      note("  | " + escape_text(text));
    }
    if (typed.full_length)
      note("  | (the reply is cut at " + std::to_string(kReplyCapacity - 1) + " of its " +
           std::to_string(*typed.full_length) + " characters)");
  }

 private:
  void note(const std::string& text) {
    if (!options_.log_entries) out_ << text << '\n';
  }

  const KnowledgeBase& kb() const { return loaded_.kb; }

  void explain_passed_over(const ConversationProgress& state, std::string_view search_text,
                           const std::optional<TopicChoice>& choice) {
    int end = choice ? choice->topic : kb().topic_count;
    for (int i = 0; i < end; ++i) {
      auto reason = why_passed_over(kb(), i, state.last_template, search_text);
      std::string why = reason ? describe(*reason) : "?";
      const Slot& context = kb().topics[i].context;
      if (reason == PassReason::Context && context) why = context_misses(*context, state);
      note("  passed over " + topic_reference(loaded_, i) + ": " + why);
    }
  }

  // Both texts the context rule compared, each named, so that neither is
  // taken for the other: the context, and the previous reply's template.
  static std::string context_misses(const std::string& context, const ConversationProgress& state) {
    return "context " + quoted(context) + " does not begin the previous reply " +
           quoted(state.last_template);
  }

  static std::string phrase_text(const Topic& topic, const PhraseFound& found) {
    return phrase_slot(topic, found.phrase).value_or("");
  }

  // Earlier topics that hold the question's phrase but were passed over.
  void explain_near_misses_before(const ConversationProgress& state, std::string_view search_text,
                                  const std::optional<TopicChoice>& choice) {
    int end = choice ? choice->topic : kb().topic_count;
    for (int i = 0; i < end; ++i) {
      std::optional<PhraseFound> found = find_topic_phrase(kb().topics[i], search_text);
      if (!found) continue;
      auto reason = why_passed_over(kb(), i, state.last_template, search_text);
      const Slot& context = kb().topics[i].context;
      std::string why = reason == PassReason::NoResponse ? "it has no response text"
                        : reason == PassReason::Context && context
                            ? "its " + context_misses(*context, state)
                            : std::string(reason ? describe(*reason) : "?");
      note("  near miss: " + topic_reference(loaded_, i) + " holds phrase " +
           quoted(phrase_text(kb().topics[i], *found)) + ", but " + why);
    }
  }

  // Later topics that would take the question but for the chosen one.
  void explain_near_misses_after(const ConversationProgress& state, std::string_view search_text,
                                 int chosen) {
    for (int i = chosen + 1; i < kb().topic_count; ++i) {
      std::optional<PhraseFound> found = find_topic_phrase(kb().topics[i], search_text);
      if (!found || why_passed_over(kb(), i, state.last_template, search_text)) continue;
      note("  near miss: " + topic_reference(loaded_, i) + " would take it by phrase " +
           quoted(phrase_text(kb().topics[i], *found)) + ", but the earlier " +
           topic_number_name(chosen) + " wins");
    }
  }

  struct Typing {
    std::string codes;  // what the console was given while it was typed
    std::optional<size_t> full_length = std::nullopt;  // set when the expansion was cut
  };

  const LoadedKb& loaded_;
  std::ostream& out_;
  const TraceOptions& options_;
  SourceLines sources_;
  std::string agent_name_;
  std::optional<Typing> typing_;  // the reply being typed, in --screen mode
};

// The in-memory console, typing each line of the questions as its keys
// (as the plain input stream gives them to the program: a zero byte is no
// key there), then Enter. A line is read only when the editor wants its
// first key, so a person typing at a terminal gets each answer in turn.
class TypedQuestions : public MemoryBackend {
 public:
  TypedQuestions(std::istream& questions, LocalTime start, TraceReport& report)
      : MemoryBackend(start), questions_(questions), report_(report) {}

  void output(unsigned char c, bool) override { report_.on_console_code(c); }

  Key next_key() override {
    std::string line;
    while (keys_.empty()) {
      if (!std::getline(questions_, line)) return Key{Key::Kind::End, 0};
      for (char c : line)
        if (c != '\0') keys_.push_back(Key{Key::Kind::Byte, static_cast<unsigned char>(c)});
      keys_.push_back(Key{Key::Kind::Byte, kKeyEnter});
    }
    Key key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  std::istream& questions_;
  TraceReport& report_;
  std::deque<Key> keys_;
};

}  // namespace

void run_trace(const LoadedKb& loaded, std::istream& questions, std::ostream& out,
               const TraceOptions& options) {
  const PhraseIndex phrase_index(loaded.kb);
  TraceReport report(loaded, out, options);
  TypedQuestions backend(questions, options.start, report);
  Console console(backend);
  // The entries reach the report through the observer instead of a log.
  RunSources sources;
  sources.knowledge_base = &loaded.kb;
  sources.phrase_index = &phrase_index;
  converse(console, sources, &report);
  report.show_typed_reply();
}

}  // namespace mirdlek
