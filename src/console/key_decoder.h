// Turns the bytes a terminal sends into the console's keys: single bytes,
// extended keys (0 then a scan code) and code page 437 characters.
//
// Sequences come from the terminal's terminfo entry, which the terminal part
// reads and hands in, and from the common xterm and VT220 forms. Any other complete escape sequence
// is an extended key the editor ignores, never loose bytes typed into a question.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/keys.h"

namespace mirdlek {

// The key capabilities of a terminfo entry: name (kcub1, khome, ...) and
// the bytes the key sends.
using KeySequences = std::vector<std::pair<std::string, std::string>>;

class KeyDecoder {
 public:
  // erase: the terminal's erase byte (termios VERASE), reported as
  // Backspace (8) like Ctrl-H. terminfo_keys: the terminal's own sequences.
  explicit KeyDecoder(int erase = 127, const KeySequences& terminfo_keys = {});

  // Feeds one byte; each key it completes is appended to out.
  void feed(unsigned char byte, std::vector<Key>& out);
  // True while a sequence (or a lone Escape) has begun and not ended.
  bool pending() const;
  // After kEscapeTimeoutMs with no further byte: what is pending is
  // reported as it stands (a lone Escape as 27).
  void flush_pending(std::vector<Key>& out);

  static constexpr int kEscapeTimeoutMs = 30;

 private:
  struct Impl;
  struct ImplDeleter {
    void operator()(Impl*) const;
  };
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

}  // namespace mirdlek
