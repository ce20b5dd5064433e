// The checker module's entry points: the authors' checker on a knowledge
// base that the visitor opened, with the same common-word list as
// `mirdlek-kb check`, which the page hands over once it has fetched it.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/check_boundaries.h"
#include "kb/loaded_kb.h"

namespace {

// The findings of the latest check, kept for the page to read one by one.
struct Finding {
  int line;
  std::string text;
};
std::vector<Finding> findings;

mirdlek::CommonWords common_words;
// Whether the rarer sizes of the list have been added: a check that looks
// for words in them waits for them (mirdlek_check).
bool holds_rarer_words = false;

// The latest text the page asked for, kept until the next.
std::string message;

}  // namespace

extern "C" {

// Adds common words as the build ships them (web/front_code_words.py): under
// a line "#RANK", each word of that rank front-coded, one a line (a
// character chr(48 + n) saying that it begins with the first n letters of
// the word before, then its other letters). False when they do not fit.
EMSCRIPTEN_KEEPALIVE bool mirdlek_add_common_words(const char* text, int size) {
  std::string_view lines(text, static_cast<size_t>(size));
  try {
    std::string words;  // one rank's, one a line, as the tool reads its files
    std::string word;
    int rank = 0;
    auto add_rank = [&] {
      if (rank) common_words.add_list(words, rank);
      if (rank > mirdlek::kCommonestRank) holds_rarer_words = true;
      words.clear();
    };
    while (!lines.empty()) {
      size_t end = std::min(lines.find('\n'), lines.size());
      std::string_view line = lines.substr(0, end);
      lines.remove_prefix(std::min(end + 1, lines.size()));
      if (line.empty()) continue;
      if (line[0] == '#') {
        add_rank();
        rank = std::atoi(std::string(line.substr(1)).c_str());
        word.clear();
        continue;
      }
      size_t shared = std::min(static_cast<size_t>(std::max(line[0] - '0', 0)), word.size());
      word.resize(shared);
      word.append(line.substr(1));
      words.append(word).push_back('\n');
    }
    add_rank();
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The largest file the checker reads, as the tool holds them, and why one
// larger is not read.
EMSCRIPTEN_KEEPALIVE double mirdlek_largest_file() {
  return static_cast<double>(mirdlek::kLargestKbFile);
}

EMSCRIPTEN_KEEPALIVE const char* mirdlek_too_large(const char* file_name) {
  message = mirdlek::too_large_error(file_name);
  return message.c_str();
}

// Checks a knowledge base's bytes, with the load-time tokens expanded for
// `hour`; gives the number of findings, -1 when it does not fit in memory,
// or -2 when the check looks for words of the list's rarer sizes and they
// have not been added yet: the page adds them and asks again.
EMSCRIPTEN_KEEPALIVE int mirdlek_check(const char* bytes, int size, int hour,
                                       const char* file_name) {
  findings.clear();
  try {
    auto loaded = mirdlek::load_kb_bytes(std::string(bytes, static_cast<size_t>(size)), hour);
    if (!holds_rarer_words && mirdlek::asks_rarer_words(loaded)) return -2;
    for (const auto& diagnostic : mirdlek::check_kb(loaded, common_words))
      findings.push_back({diagnostic.line, mirdlek::format_diagnostic(file_name, diagnostic)});
  } catch (const std::bad_alloc&) {
    std::vector<Finding>().swap(findings);
    return -1;
  }
  return static_cast<int>(findings.size());
}

// Finding i of the latest check: its line, and its text as the authors'
// tool prints it. Line 0 and the empty text past the last one.
EMSCRIPTEN_KEEPALIVE int mirdlek_finding_line(int i) {
  return i >= 0 && i < static_cast<int>(findings.size()) ? findings[i].line : 0;
}

EMSCRIPTEN_KEEPALIVE const char* mirdlek_finding_text(int i) {
  return i >= 0 && i < static_cast<int>(findings.size()) ? findings[i].text.c_str() : "";
}

}  // extern "C"
