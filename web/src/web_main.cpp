// The page's entry points: run a conversation, check a knowledge base, and
// the code page that the page draws with and reads keys through.
#include <emscripten.h>

#include <memory>
#include <new>
#include <string>
#include <vector>

#include "browser_backend.h"
#include "check/check.h"
#include "console/cp437.h"
#include "conversation/run.h"
#include "page_observer.h"

namespace {

// The findings of the latest check, kept for the page to read one by one.
struct Finding {
  int line;
  std::string text;
};
std::vector<Finding> findings;

}  // namespace

extern "C" {

// One whole conversation on mirdlek.dat in the working directory, appending
// to mirdlek.log there, until the run ends. The page awaits it, and hears
// each question and reply as text.
EMSCRIPTEN_KEEPALIVE void mirdlek_run() {
  mirdlek::BrowserBackend backend;
  auto state = std::make_unique<mirdlek::Conversation>();
  mirdlek::PageObserver observer(*state);
  mirdlek::run_consultant(backend, *state, &observer);
}

// The UTF-8 text of the glyph for a byte.
EMSCRIPTEN_KEEPALIVE const char* mirdlek_glyph(int byte) {
  static std::string glyph;
  glyph = mirdlek::cp437_glyph(static_cast<unsigned char>(byte));
  return glyph.c_str();
}

// The byte a typed character gives, or -1 when it gives none.
EMSCRIPTEN_KEEPALIVE int mirdlek_typed_byte(int code_point) {
  return mirdlek::cp437_typed(static_cast<char32_t>(code_point));
}

// Checks a knowledge base's bytes, with the load-time tokens expanded for
// `hour`; gives the number of findings, or -1 when it is too large to load.
EMSCRIPTEN_KEEPALIVE int mirdlek_check(const char* bytes, int size, int hour,
                                       const char* file_name) {
  findings.clear();
  try {
    auto loaded = mirdlek::load_kb_bytes(std::string(bytes, static_cast<size_t>(size)), hour);
    for (const auto& diagnostic : mirdlek::check_kb(loaded))
      findings.push_back({diagnostic.line, mirdlek::format_diagnostic(file_name, diagnostic)});
  } catch (const std::bad_alloc&) {
    findings.clear();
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
