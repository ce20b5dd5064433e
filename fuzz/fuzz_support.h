// What the fuzzers of the authors' tool share: the one way a fuzzer
// reports a broken promise, a small knowledge base to run inputs against,
// and the checks that hold for every text the tool shows.
#pragma once

#include <cstdlib>
#include <string_view>

namespace mirdlek::fuzz {

// A broken promise stops the run, so that libFuzzer keeps the input.
inline void check(bool condition) {
  if (!condition) std::abort();
}

// A greeting, two no-match replies, and a topic with an alias and a
// follow-up in its context.
constexpr const char kKnowledgeBase[] =
    "1\nHello, how can I help?\nNOMATCH\n2\nSorry?\nSay again.\n\n"
    "PRINTER\n*ALIAS* PRINT\n2\nIs it on?\nIs there paper?\n"
    "Is it on?\nYES\n1\nGood. *BYE*\n";

// The lines of a text, a last line without its line feed counted too.
inline int lines_in(std::string_view text) {
  int lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return lines;
}

// No control character but the line feeds between a report's lines: what
// the tool shows reaches a terminal.
inline void check_shown(std::string_view text) {
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    check(c == '\n' || (byte >= 0x20 && byte != 0x7f));
  }
}

}  // namespace mirdlek::fuzz
