#include "page_observer.h"

#include <emscripten.h>

#include "console/cp437.h"
#include "console/screen.h"
#include "reply/delivery.h"

// The page's transcript and its live region for screen readers (page.js).
EM_JS(void, page_question_sent, (const char* text),
      { mirdlekPage.questionSent(UTF8ToString(text)); });
EM_JS(void, page_reply_typed, (const char* name, const char* text),
      { mirdlekPage.replyTyped(UTF8ToString(name), UTF8ToString(text)); });

namespace mirdlek {

std::string readable_text(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes) {
    auto code = static_cast<unsigned char>(c);
    if (code == '\n')
      text += '\n';
    else if (!draws_no_glyph(code))
      text += cp437_glyph(code);
  }
  return text;
}

void PageObserver::on_ready(const KnowledgeBase&, const ConversationProgress& progress) {
  progress_ = &progress;
}

void PageObserver::on_line(std::string_view line) {
  page_question_sent(readable_text(line).c_str());
}

void PageObserver::on_reply(std::string_view template_text, std::string_view reply_text) {
  (void)template_text;
  shown_ = readable_text(shown_reply(reply_text));
  told_ = false;
}

void PageObserver::on_reply_typed() {
  tell_reply();
}

// A reply that reaches *BYE* ends the run before it counts as typed; what
// stands before the token is on the screen, and is the reply's last word.
void PageObserver::on_end(ConversationEnd end) {
  if (end == ConversationEnd::ReachedBye) tell_reply();
}

void PageObserver::tell_reply() {
  if (told_) return;
  told_ = true;
  page_reply_typed(progress_ ? progress_->agent_name.c_str() : "", shown_.c_str());
}

}  // namespace mirdlek
