// Reply template expansion: the reply tokens of a template are replaced by
// texts of the conversation. Inputs in, text out: the conversation hands in
// the texts the tokens read and takes back the changes some tokens make.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console/clock.h"

namespace mirdlek {

// Capacity of the expanded reply, terminator included: an expansion that
// grows longer keeps its first kReplyCapacity - 1 characters.
constexpr int kReplyCapacity = 500;

// The conversation's texts that tokens read, and the changes they make.
struct TemplateTexts {
  std::string question_text;    // read by *rest*, *ROS*, *next*; *ROS* may shorten it
  std::string matched_keyword;  // read by the *keyword* forms; *KEYWORD* turns it to capitals
  ClockTime clock_time;         // *TIME* reads the clock afresh into it
};

struct Expansion {
  std::string reply_text;  // at most kReplyCapacity - 1 characters
  TemplateTexts texts;     // the texts as the tokens left them
  size_t full_length = 0;  // of the reply before it was cut to the buffer
};

// A fresh reading of the clock: the date as well as the time of day, so
// that a token may insert either.
using ClockReading = std::function<LocalTime()>;

// Expands a template. `previous_reply` is what *LAST* inserts; `read_clock`
// is called once for each token that reads the clock (*TIME*).
Expansion expand_template(std::string_view template_text, TemplateTexts texts,
                          std::string_view previous_reply, const ClockReading& read_clock);

}  // namespace mirdlek
