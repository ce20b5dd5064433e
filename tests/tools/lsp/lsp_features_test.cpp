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

// Code lenses: each sample question says whether it passes and why not
// (one that types nothing is not asked, so it does not pass either), and
// each topic's keyword line what of the topic no sample reaches.
TEST(LspCodeLenses, SayHowSamplesFareAndWhatNoSampleReaches) {
  std::string text =
      "1\nHi\nNOMATCH\n1\nPardon?\n\n;? my printer\nPRINTER\n*ALIAS* PRNTER\n1\nOn?\n"
      "Never said\n;? yes\n\"YES \"\n1\nGood.\n\n;?\nSCANNER\n1\nPlugged in?\n";
  LineIndex lines(text);
  LoadedKb loaded = load_kb_bytes(text, 9);
  DocumentView view{"file:///a.dat", text, lines, loaded, 9};
  std::vector<std::pair<int, std::string>> titles;
  for (const json& lens : code_lenses(view))
    titles.emplace_back(lens["range"]["start"]["line"].get<int>() + 1,
                        lens["command"]["title"].get<std::string>());
  ASSERT_EQ(titles.size(), 6u);
  EXPECT_EQ(titles[0],
            std::make_pair(7, std::string("passes: topic 1 \"PRINTER\" (line 8) answers it")));
  EXPECT_EQ(titles[1].first, 13);
  EXPECT_NE(titles[1].second.find("the topic never answers it"), std::string::npos)
      << titles[1].second;
  EXPECT_EQ(titles[2],
            std::make_pair(18, std::string("not asked: its keys leave the question line empty")));
  EXPECT_EQ(titles[3], std::make_pair(8, std::string("no sample question reaches alias 1")));
  EXPECT_EQ(titles[4], std::make_pair(14, std::string("no sample question reaches this topic")));
  EXPECT_EQ(titles[5], std::make_pair(19, std::string("no sample question reaches this topic")));
}

}  // namespace
}  // namespace mirdlek::lsp
