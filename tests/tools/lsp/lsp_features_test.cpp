#include "lsp/lsp_features.h"

#include <gtest/gtest.h>

#include "tools/kb_fixture.h"

namespace mirdlek::lsp {
namespace {

// Findings as check gives them, a cascade included: each becomes a
// diagnostic on its line, a note an information, and the cascade points
// both ways between the cause and what follows from it.
TEST(LspDiagnostics, GroupCascadesUnderTheirCause) {
  std::string text = "1\nHi\nNOMATCH\n";
  LineIndex lines(text);
  LoadedKb loaded = load_kb_bytes(text, 9);
  DocumentView view{"file:///a.dat", text, lines, loaded, 9};
  std::vector<Diagnostic> findings = {
      {1, Severity::Error, "the cause", "mend it", 0},
      {3, Severity::Note, "a consequence", "", 1},
  };
  json expected = json::parse(R"([
    {"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}},
     "severity": 1, "source": "mirdlek-kb", "message": "the cause\nhint: mend it",
     "relatedInformation": [
       {"location": {"uri": "file:///a.dat", "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}},
        "message": "hint: mend it"},
       {"location": {"uri": "file:///a.dat", "range": {"start": {"line": 2, "character": 0}, "end": {"line": 2, "character": 7}}},
        "message": "brings: a consequence"}]},
    {"range": {"start": {"line": 2, "character": 0}, "end": {"line": 2, "character": 7}},
     "severity": 3, "source": "mirdlek-kb", "message": "follows from line 1: a consequence",
     "relatedInformation": [
       {"location": {"uri": "file:///a.dat", "range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 1}}},
        "message": "cause: the cause"}]}])");
  EXPECT_EQ(diagnostics(view, findings), expected) << diagnostics(view, findings).dump(2);
}

}  // namespace
}  // namespace mirdlek::lsp
