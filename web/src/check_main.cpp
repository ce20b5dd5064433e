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
#include "kb/loaded_kb.h"

namespace {

// The findings of the latest check, kept for the page to read one by one.
struct Finding {
  int line;
  std::string text;
};
std::vector<Finding> findings;

mirdlek::CommonWords common_words;

// The latest text the page asked for, kept until the next.
std::string message;

}  // namespace

extern "C" {

// Adds the common-word list: each of the tool's lists under a line "@RANK",
// its words one a line, as the tool reads them from its files; false when
// it does not fit.
EMSCRIPTEN_KEEPALIVE bool mirdlek_add_common_words(const char* text, int size) {
  std::string_view lists(text, static_cast<size_t>(size));
  try {
    while (!lists.empty()) {
      size_t end = std::min(lists.find('\n'), lists.size());
      int rank = std::atoi(std::string(lists.substr(1, end)).c_str());
      lists.remove_prefix(std::min(end + 1, lists.size()));
      size_t next = std::min(lists.find("\n@"), lists.size());
      common_words.add_list(lists.substr(0, next), rank);
      lists.remove_prefix(std::min(next + 1, lists.size()));
    }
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
// `hour`; gives the number of findings, or -1 when it does not fit in
// memory.
EMSCRIPTEN_KEEPALIVE int mirdlek_check(const char* bytes, int size, int hour,
                                       const char* file_name) {
  findings.clear();
  try {
    auto loaded = mirdlek::load_kb_bytes(std::string(bytes, static_cast<size_t>(size)), hour);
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
