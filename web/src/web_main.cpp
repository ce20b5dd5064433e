// The consultant's entry points: run a conversation, and the code page that
// the page draws with and reads keys through. The checker is a module of
// its own (check_main.cpp).
#include <emscripten.h>

#include <string>

#include "browser_backend.h"
#include "console/cp437.h"
#include "conversation/run.h"
#include "page_observer.h"
#include "workdir/working_folder.h"

extern "C" {

// One whole conversation on mirdlek.dat in the working directory, appending
// to mirdlek.log there, until the run ends. The page awaits it, and hears
// each question and reply as text.
EMSCRIPTEN_KEEPALIVE void mirdlek_run() {
  mirdlek::BrowserBackend backend;
  mirdlek::Console console(backend);
  mirdlek::WorkingFolder folder;
  mirdlek::RunSources sources = folder.sources();
  mirdlek::PageObserver observer;
  mirdlek::converse(console, sources, &observer);
  backend.finish(console.screen());
  backend.show();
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

}  // extern "C"
