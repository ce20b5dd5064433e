#include "check/check_contexts.h"

#include <algorithm>

#include "check/check_support.h"
#include "console/ascii.h"
#include "console/random15.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"

namespace mirdlek {

namespace {

// A context line right after the last line of a counted block is most often
// that block's last line, left out by a count one too few.
std::string unreachable_context_hint(const LoadedKb& loaded, int topic) {
  std::string hint =
      "a context must begin the text of a greeting, no-match or response line as loaded";
  const KbLine* context = topic_line(loaded, topic, LineRole::Context);
  const KbLine* before = context ? line_before(loaded, *context) : nullptr;
  if (!before || !is_counted_text(before->role) || before->text.empty()) return hint;
  // Replies are written in sentences; a header or a phrase in capitals that
  // lands here has another cause.
  if (!has_small_letter(context->text) || equal_folding_case(trimmed(context->text), "NOMATCH"))
    return hint;
  return hint + "; if this line belongs to the block above, the count at line " +
         std::to_string(count_line_above(loaded, *before)) + " is one too few";
}

}  // namespace

std::vector<std::string_view> reply_templates(const KnowledgeBase& kb) {
  std::vector<std::string_view> templates{kNothingLeftReply, kThankYouReply};
  int greeting = scale_draw(kb.greeting_count, Random15().next());
  if (greeting < 0 || greeting >= kGreetingCapacity || !kb.greetings[greeting])
    templates.push_back("");
  auto take = [&templates](const Slot& text) {
    if (text) templates.push_back(*text);
  };
  for (int i = 0; i < std::min<int>(kb.greeting_count, kGreetingCapacity); ++i)
    take(kb.greetings[i]);
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i) take(kb.nomatches[i]);
  for (int t = 0; t < kb.topic_count; ++t)
    for (const Slot& response : kb.topics[t].responses) take(response);
  return templates;
}

bool begins_a_reply(const Slot& context, const std::vector<std::string_view>& templates) {
  return std::any_of(templates.begin(), templates.end(),
                     [&](std::string_view t) { return context_fits(context, t); });
}

namespace {

// Whether the reply goes on past the context with a mark that ends a
// clause, or ends there: the context is then that reply's whole opening.
bool ends_a_clause(std::string_view reply, std::string_view context) {
  return reply.size() <= context.size() ||
         std::string_view(".,;:!?").find(reply[context.size()]) != std::string_view::npos;
}

// The advice is to copy the start of one reply; a context that begins
// replies with different texts lets its topic in after each. A context
// that is the whole opening clause of each reply it fits is shared on
// purpose.
using Replies = std::vector<std::pair<const KbLine*, const std::string*>>;

// The lines whose text is given as a reply, each with that text.
Replies replies_of(const LoadedKb& loaded) {
  Replies replies;
  for (const KbLine& line : loaded.lines)
    if (const std::string* text = reply_template(loaded, line)) replies.emplace_back(&line, text);
  return replies;
}

void check_context_fits_several(const LoadedKb& loaded, const Replies& replies, int topic,
                                Findings& out) {
  const Slot& slot = loaded.kb.topics[topic].context;
  const std::string& context = *slot;
  std::vector<std::string_view> texts;
  std::string lines;
  bool shared_opening = true;
  for (auto [reply, text] : replies) {
    if (!context_fits(slot, *text)) continue;
    if (std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(*text);
    shared_opening = shared_opening && ends_a_clause(*text, context);
    lines += (lines.empty() ? "" : ", ") + std::to_string(reply->line_number);
  }
  if (texts.size() < 2 || shared_opening) return;
  out.push_back(Diagnostic{loaded.topics[topic].context_line, Severity::Note,
                           "context " + quoted(context) + " of topic " + topic_name(loaded, topic) +
                               " fits " + std::to_string(texts.size()) +
                               " different replies, so the topic is eligible after each: lines " +
                               lines,
                           "if it is meant to follow one of them, copy more of that reply"});
}

}  // namespace

std::vector<Diagnostic> context_findings(const LoadedKb& loaded) {
  Findings out;
  Replies replies = replies_of(loaded);
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (context && context->size() == 1 && !looks_like_count(*context))
      warning(out, loaded.topics[i].context_line,
              "context " + quoted(*context) + " of topic " + topic_name(loaded, i) +
                  " is one character long: nothing of it is compared, so it fits every reply",
              "copy the first words of the reply the topic should follow, and one character more");
    if (context && context->size() > 1) check_context_fits_several(loaded, replies, i, out);
  }
  return out;
}

std::vector<Diagnostic> unreachable_context_findings(const LoadedKb& loaded) {
  Findings out;
  std::vector<std::string_view> templates = reply_templates(loaded.kb);
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (!context || begins_a_reply(context, templates)) continue;
    error(out, loaded.topics[i].context_line,
          "context " + quoted(*context) + " of topic " + topic_name(loaded, i) +
              " begins no reply, so the topic never becomes eligible",
          unreachable_context_hint(loaded, i));
  }
  return out;
}

}  // namespace mirdlek
