// What the page hears of a conversation, besides its screen: each question
// as it is sent and each reply once it has been typed out in full, as text,
// for the page's transcript and for screen readers.
#pragma once

#include <string>
#include <string_view>

#include "conversation/observer.h"
#include "conversation/progress.h"

namespace mirdlek {

// The bytes of a line or reply as a reader takes them in: each byte the
// console draws as its glyph, in UTF-8, every line end as one line feed,
// and nothing for the bytes that draw nothing (the bell, a backspace, a
// carriage return of its own).
std::string readable_text(std::string_view bytes);

class PageObserver : public ConversationObserver {
 public:
  void on_ready(const KnowledgeBase& kb, const ConversationProgress& progress) override;
  void on_line(std::string_view line) override;
  void on_reply(std::string_view template_text, std::string_view reply_text) override;
  void on_reply_typed() override;
  void on_end(ConversationEnd end) override;
  void on_closed(const ConversationProgress&) override { progress_ = nullptr; }

 private:
  void tell_reply();

  const ConversationProgress* progress_ = nullptr;  // the conversation's, once it is ready
  std::string shown_;  // the reply being typed, as it reads once typed
  bool told_ = true;   // whether the page has heard of that reply
};

}  // namespace mirdlek
