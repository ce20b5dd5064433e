#include "reply/delivery.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "console/memory_backend.h"
#include "console/random15.h"
#include "knowledge/tokens.h"

namespace mirdlek {

namespace {

constexpr const TokenInfo& kEndToken = token(TokenId::Bye);
constexpr const TokenInfo& kDelayToken = token(TokenId::Delay);
constexpr int kRightMargin = 76;
constexpr int kCorrectionLookahead = 5;
constexpr int kBackspaceWaitMs = 100;
constexpr int kFirstTypoCharacter = 33;  // "!"
constexpr int kTypoCharacters = 90;      // "!" to "z"

constexpr char kBackspace = 8;
constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kBlank = 32;

int code_of(char c) {
  return static_cast<unsigned char>(c);
}

// Types a reply out as a person would: a wait after every character, now
// and then a pause before a word, a line break before a word that would
// pass the margin, and a wrong character now and then, taken back with
// backspaces a few characters later.
class Typist {
 public:
  Typist(Console& console, std::string_view text, TypingPace pace)
      : console_(console),
        text_(text),
        typing_delay_(pace.typing_delay),
        typo_rarity_(pace.typo_rarity),
        column_count_(static_cast<int16_t>(console.cursor_x())) {}

  TypingEnd type_out() {
    for (;;) {
      std::string_view rest = text_.substr(position_);
      if (starts_with_token(rest, kEndToken)) return TypingEnd::ReachedBye;
      if (starts_with_token(rest, kDelayToken)) {
        pass_delay_token();
        continue;
      }
      maybe_pause();
      wrap_if_word_passes_margin();
      if (draw_typo() && typo_can_replace_due_character()) {
        make_typo();
        continue;
      }
      if (typo_pending_ && draw_correction()) correct_typo();
      if (at_end()) return TypingEnd::Finished;
      type_due_character();
    }
  }

 private:
  bool at_end() const { return position_ >= text_.size(); }
  bool pacing() const { return typing_delay_ != 0; }
  void wait_after_character() {
    if (pacing()) console_.wait_ms(typing_delay_);
  }
  int draw(int n) { return scale_draw(n, console_.random15()); }

  void pass_delay_token() {
    position_ += kDelayToken.text.size();
    if (pacing()) console_.wait_seconds(1);
  }

  // Only before a word: the draw is made after a typed blank.
  void maybe_pause() {
    if (previous_char_ != kBlank || !pacing()) return;
    int r = draw(100);
    if (r == 10) console_.wait_ms(500);
    if (r == 20) console_.wait_ms(300);
  }

  // Checked at every step, inside words too, against the rest of the word.
  void wrap_if_word_passes_margin() {
    auto word_end = std::find_if(text_.begin() + position_, text_.end(),
                                 [](char c) { return code_of(c) < 33; });
    int word_length = static_cast<int>(word_end - (text_.begin() + position_));
    if (column_count_ + word_length <= kRightMargin) return;
    console_.console_putc(kCarriageReturn);
    console_.console_putc(kLineFeed);
    column_count_ = 0;
  }

  // The typo draw is made at every step, even while a typo is pending.
  bool draw_typo() { return draw(typo_rarity_) == 0 && !typo_pending_; }

  // A typo needs a printable character to replace and a printable one after
  // it: at the end of the text it could not be taken back, and beside a
  // control character such as a line break the backspaces could not reach
  // it or would leave stray characters by the break. Such a character is
  // typed as it is.
  bool typo_can_replace_due_character() const {
    return position_ + 1 < text_.size() && code_of(text_[position_]) >= kBlank &&
           code_of(text_[position_ + 1]) >= kBlank;
  }

  // The due character is passed over and a wrong one shown in its place.
  void make_typo() {
    typo_at_ = position_;
    ++position_;
    console_.console_putc(kFirstTypoCharacter + draw(kTypoCharacters));
    wait_after_character();
    typo_pending_ = true;
    typo_run_ = 1;
  }

  // Certain when at most one character is left, so no typo outlives the text.
  bool draw_correction() {
    int left = static_cast<int>(std::min<size_t>(text_.size() - position_, kCorrectionLookahead));
    return draw(left) == 0;
  }

  // Back over the typo and what followed it, then on again from the replaced
  // character, which is remembered rather than counted back to: the run does
  // not count a "*DELAY*" passed on the way.
  void correct_typo() {
    for (int i = 0; i < typo_run_; ++i) {
      console_.console_putc(kBackspace);
      if (pacing()) console_.wait_ms(kBackspaceWaitMs);
    }
    position_ = typo_at_;
    typo_pending_ = false;
  }

  void type_due_character() {
    char c = text_[position_++];
    previous_char_ = c;
    console_.console_putc(code_of(c));
    if (code_of(c) >= kBlank) ++column_count_;
    if (c == kCarriageReturn) column_count_ = 0;
    wait_after_character();
    if (typo_pending_) ++typo_run_;
  }

  Console& console_;
  const std::string_view text_;
  const int16_t typing_delay_;
  const int16_t typo_rarity_;
  size_t position_ = 0;
  int16_t column_count_;
  std::optional<char> previous_char_;
  bool typo_pending_ = false;
  int typo_run_ = 0;
  size_t typo_at_ = 0;
};

}  // namespace

TypingEnd type_reply(Console& console, std::string_view reply_text, TypingPace pace) {
  return Typist(console, reply_text, pace).type_out();
}

bool typing_reaches_bye(std::string_view reply_text) {
  MemoryBackend backend;
  Console console(backend);
  TypingPace no_waits{0, 1000};
  return type_reply(console, reply_text, no_waits) == TypingEnd::ReachedBye;
}

std::string shown_reply(std::string_view reply_text) {
  std::string shown;
  size_t position = 0;
  while (position < reply_text.size()) {
    std::string_view rest = reply_text.substr(position);
    if (starts_with_token(rest, kEndToken)) break;
    if (starts_with_token(rest, kDelayToken)) {
      position += kDelayToken.text.size();
      continue;
    }
    shown += reply_text[position++];
  }
  return shown;
}

}  // namespace mirdlek
