#include "trace.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "check.h"
#include "console/console.h"
#include "console/memory_backend.h"
#include "console/random15.h"
#include "conversation/log.h"
#include "conversation/state.h"
#include "conversation/topic_matching.h"
#include "display.h"
#include "match_probe.h"
#include "question.h"
#include "reply/expand.h"

namespace mirdlek {

namespace {

constexpr const char* kAgentName = "EXPERT";

bool starts_ignoring_case(std::string_view text, std::string_view token) {
  return text.size() >= token.size() && search_text_of(text.substr(0, token.size())) == token;
}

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
  static std::string at(const std::map<int, int>& lines, int slot) {
    auto it = lines.find(slot);
    return it == lines.end() ? std::string() : " (line " + std::to_string(it->second) + ")";
  }
};

class Tracer {
 public:
  Tracer(const LoadedKb& loaded, std::ostream& out, const TraceOptions& options)
      : loaded_(loaded),
        out_(out),
        options_(options),
        sources_(loaded),
        backend_(options.start),
        console_(backend_),
        state_(std::make_unique<Conversation>()) {
    state_->agent_name = kAgentName;
    state_->clock_time = options.start.time;
    state_->typing_delay = kTypingDelayMs;
    state_->typo_rarity = kTypoRarity;
    state_->kb = loaded.kb;
  }

  // The first draw of the generator picks the greeting, as in the program;
  // a drawn slot that holds no text gives an empty greeting there too.
  // False when the greeting itself ends the conversation.
  bool greet() {
    const KnowledgeBase& kb = state_->kb;
    int slot = scale_draw(kb.greeting_count, console_.random15());
    if (slot >= 0 && slot < kGreetingCapacity && kb.greetings[slot]) {
      note("greeting: slot " + std::to_string(slot) + SourceLines::at(sources_.greetings, slot));
      return deliver(*kb.greetings[slot]);
    }
    note("greeting: slot " + std::to_string(slot) + " holds no text: an empty greeting");
    return deliver("");
  }

  // False when the conversation has ended.
  bool ask(std::string_view keys) {
    std::string line = typed_line(keys);
    if (line.empty()) return true;  // Enter on an empty line is ignored
    note("");
    note("Question> " + escape_text(line));
    if (is_farewell_word(line)) {
      note("  farewell word");
      return farewell();
    }
    state_->question_text = prepared_question(line);
    if (options_.log_entries) out_ << ConversationLog::question_entry(state_->question_text);
    note("  normalised " + quoted(state_->question_text));
    std::string search = search_text_of(state_->question_text);
    std::optional<int> chosen = choose_topic(*state_, search);
    if (options_.why) explain_passed_over(chosen, search);
    return chosen ? answer_with_topic(*chosen, search) : answer_without_topic();
  }

 private:
  void note(const std::string& text) {
    if (!options_.log_entries) out_ << text << '\n';
  }

  std::string topic_at(int topic) {
    return "topic " + std::to_string(topic) + " " + topic_name(loaded_, topic) + " (line " +
           std::to_string(loaded_.topics[topic].keyword_line) + ")";
  }

  void explain_passed_over(std::optional<int> chosen, const std::string& search) {
    int end = chosen ? *chosen : state_->kb.topic_count;
    for (int i = 0; i < end; ++i) {
      auto reason = probe_.why_passed_over(state_->kb, i, state_->last_template, search);
      std::string why = reason ? describe(*reason) : "?";
      // Name the context, so that it can be set beside the reply above.
      const Slot& context = state_->kb.topics[i].context;
      if (reason == PassReason::Context && context) why += ": " + quoted(*context);
      note("  passed over " + topic_at(i) + ": " + why);
    }
  }

  bool answer_with_topic(int index, const std::string& search) {
    Topic& topic = state_->kb.topics[index];
    const std::string* phrase = probe_.first_found_phrase(topic, search);
    note("  " + topic_at(index) + ", phrase " + (phrase ? quoted(*phrase) : "?") + " typed as " +
         quoted(state_->matched_keyword));
    for (int slot = 0; slot < kResponseCapacity; ++slot) {
      Slot& response = topic.responses[slot];
      if (!response || (!response->empty() && (*response)[0] == used_marker)) continue;
      auto line = sources_.responses.find({index, slot});
      note(
          "  response slot " + std::to_string(slot) +
          (line == sources_.responses.end() ? "" : " (line " + std::to_string(line->second) + ")"));
      if (!deliver(*response)) return false;
      if (response->empty())
        *response = std::string(1, used_marker);
      else
        (*response)[0] = used_marker;
      return true;
    }
    note("  every response given: the fixed reply");
    return deliver(kExhaustedReply);
  }

  bool answer_without_topic() {
    NoMatchList& nomatches = state_->kb.nomatches;
    int count = std::min<int>(state_->kb.nomatch_count, kNoMatchCapacity);
    for (int slot = 0; slot < count; ++slot) {
      if (!nomatches[slot]) continue;
      note("  no topic: no-match slot " + std::to_string(slot) +
           SourceLines::at(sources_.nomatches, slot));
      std::string reply = *nomatches[slot];
      if (!deliver(reply)) return false;
      nomatches[slot].reset();
      return true;
    }
    note("  no topic, and no no-match reply left");
    return farewell();
  }

  bool farewell() {
    deliver(kFarewellReply);
    note("the conversation ends");
    return false;
  }

  // What deliver_reply does before the typing; false when the typing would
  // reach *BYE*.
  bool deliver(std::string_view template_text) {
    state_->last_template = std::string(kept_template(template_text));
    expand_template(*state_, console_, template_text);
    state_->previous_reply = state_->reply_text;
    if (options_.log_entries) out_ << ConversationLog::reply_entry(kAgentName, state_->reply_text);
    note(std::string(kAgentName) + "> " + escape_text(state_->reply_text));
    if (!reaches_bye(state_->reply_text)) return true;
    note("the typing reaches *BYE*: the conversation ends");
    return false;
  }

  const LoadedKb& loaded_;
  std::ostream& out_;
  const TraceOptions& options_;
  SourceLines sources_;
  MemoryBackend backend_;
  Console console_;
  std::unique_ptr<Conversation> state_;
  MatchProbe probe_;
};

}  // namespace

bool reaches_bye(std::string_view reply) {
  for (size_t at = 0; at < reply.size();) {
    std::string_view rest = reply.substr(at);
    if (starts_ignoring_case(rest, "*BYE*")) return true;
    at += starts_ignoring_case(rest, "*DELAY*") ? 7 : 1;
  }
  return false;
}

void run_trace(const LoadedKb& loaded, std::istream& questions, std::ostream& out,
               const TraceOptions& options) {
  Tracer tracer(loaded, out, options);
  if (!tracer.greet()) return;
  std::string line;
  while (std::getline(questions, line))
    if (!tracer.ask(line)) return;
}

}  // namespace mirdlek
