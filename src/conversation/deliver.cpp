/*
 * Carries one reply from its template to the screen by way of session.progress, which the steps
 * read and update in turn. Expansion stores its results there first, and the observer, the log and
 * the typing then all work from that one reply text. The observer is optional, so its calls are
 * guarded.
 */
#include "conversation/deliver.h"

#include "console/ascii.h"
#include "conversation/ending.h"
#include "reply/delivery.h"
#include "reply/expand.h"

namespace mirdlek {

namespace {

void log_reply(Session& session, std::string_view reply) {
  session.log.log_reply(session.progress.agent_name, reply);
  // Told even when the log is closed, as ConversationLog drops an entry silently then.
  if (session.observer)
    session.observer->on_log_entry(
        ConversationLog::reply_entry(session.progress.agent_name, reply));
}

// Returns the length of the reply before it was cut to the buffer.
size_t expand_into_progress(ConversationProgress& state, Console& console,
                            std::string_view template_text) {
  TemplateTexts texts{state.question_text, state.matched_keyword, state.clock_time};
  // previous_reply still holds the reply before this one here, because deliver_reply replaces it
  // only after expansion.
  Expansion expansion = expand_template(template_text, std::move(texts), state.previous_reply,
                                        [&console] { return console.get_local_time(); });
  state.reply_text = std::move(expansion.reply_text);
  // The texts come back from the expansion, so the next reply starts from them as this one left
  // them.
  state.question_text = std::move(expansion.texts.question_text);
  state.matched_keyword = std::move(expansion.texts.matched_keyword);
  state.clock_time = expansion.texts.clock_time;
  return expansion.full_length;
}

}  // namespace

void log_question(Session& session, std::string_view question) {
  session.log.log_question(question);
  if (session.observer) session.observer->on_log_entry(ConversationLog::question_entry(question));
}

std::string recorded_template(std::string_view template_text) {
  // substr clamps the count, so a shorter template is kept whole.
  return std::string(up_to_zero_byte(template_text).substr(0, kLastTemplateUsed));
}

void deliver_reply(Session& session, std::string_view template_text) {
  ConversationProgress& state = session.progress;
  state.last_template = recorded_template(template_text);
  size_t full_length = expand_into_progress(state, session.console, template_text);
  if (session.observer) {
    session.observer->on_reply(template_text, state.reply_text);
    if (full_length > state.reply_text.size()) session.observer->on_reply_cut(full_length);
  }
  // Logged and kept whole before typing starts: "*BYE*" ends the run part
  // way through the typing.
  log_reply(session, state.reply_text);
  state.previous_reply = state.reply_text;
  TypingPace pace{state.typing_delay, state.typo_rarity};
  if (type_reply(session.console, state.reply_text, pace) == TypingEnd::ReachedBye) {
    // Must come before end_run, which throws: nothing after it runs, so such a reply is never
    // reported as typed.
    if (session.observer) session.observer->on_end(ConversationEnd::ReachedBye);
    end_run();
  }
  if (session.observer) session.observer->on_reply_typed();
}

}  // namespace mirdlek
