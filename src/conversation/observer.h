// What the engine reports as a conversation goes on. The program needs none
// of it; the authors' tools and tests watch a conversation through it and so
// report what the engine did, never what a copy of it would do.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "conversation/progress.h"
#include "conversation/topic_matching.h"
#include "knowledge/tables.h"

namespace mirdlek {

// How a conversation ended, when it ended itself.
enum class ConversationEnd {
  Farewell,    // a farewell word, or no no-match reply left: the thank-you reply
  ReachedBye,  // the typing of a reply reached *BYE*
};

class ConversationObserver {
 public:
  virtual ~ConversationObserver() = default;
  // Start-up is done: the knowledge base the conversation reads, and its
  // progress, as the greeting is about to be given.
  virtual void on_ready(const KnowledgeBase& kb, const ConversationProgress& progress) {
    (void)kb;
    (void)progress;
  }
  // The greeting drawn: its slot, and whether the slot holds a text.
  virtual void on_greeting(int slot, bool holds_text) {
    (void)slot;
    (void)holds_text;
  }
  // A line as the line editor returned it.
  virtual void on_line(std::string_view line) { (void)line; }
  virtual void on_farewell_word() {}
  // The question as the cycle understood it, and the topic chosen for it.
  // `progress` holds the question and the previous reply's template as the
  // matcher was given them.
  virtual void on_choice(const ConversationProgress& progress, std::string_view search_text,
                         const std::optional<TopicChoice>& choice) {
    (void)progress;
    (void)search_text;
    (void)choice;
  }
  virtual void on_response(int topic, int slot) {
    (void)topic;
    (void)slot;
  }
  // The chosen topic has given every response: the fixed reply follows.
  virtual void on_nothing_left(int topic) { (void)topic; }
  virtual void on_nomatch(int slot) { (void)slot; }
  virtual void on_no_nomatch_left() {}
  // A reply about to be typed out: its template and its expanded text.
  virtual void on_reply(std::string_view template_text, std::string_view reply_text) {
    (void)template_text;
    (void)reply_text;
  }
  // The reply has been typed out in full.
  virtual void on_reply_typed() {}
  // The expanded reply was longer than the reply buffer: it is given cut.
  virtual void on_reply_cut(size_t full_length) { (void)full_length; }
  // The bytes of an entry appended to the log (the header excepted).
  virtual void on_log_entry(std::string_view bytes) { (void)bytes; }
  virtual void on_end(ConversationEnd end) { (void)end; }
  // The conversation is over, however it ended (the keys ran out, a
  // signal, no knowledge base, lack of memory too), with its progress as
  // it stands.
  virtual void on_closed(const ConversationProgress& progress) { (void)progress; }
};

}  // namespace mirdlek
