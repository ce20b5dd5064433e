// What the language server answers about one open knowledge base, as the
// protocol's JSON: diagnostics, hover, definitions, references, the
// outline, code lenses on sample questions, completion of tokens and the
// code action that mends a count. Each answer comes from the loader, the
// checker and the matcher that the other commands use.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "check/common_words.h"
#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"
#include "lsp/lsp_positions.h"

namespace mirdlek::lsp {

using nlohmann::json;

// An open document as the answers see it.
struct DocumentView {
  std::string_view uri;
  std::string_view text;  // its bytes
  const LineIndex& lines;
  const LoadedKb& loaded;
  int hour = 0;  // the start-up hour its load-time tokens were expanded for
  const CommonWords& common_words = CommonWords::system();  // the checker's evidence
};

json range_json(TextRange range);
TextPosition position_from_json(const json& position);
TextRange range_from_json(const json& range);

// check's findings, each on the text of its line, its hint as related
// information; a finding that follows from another one names its cause,
// and the cause lists what follows from it.
json diagnostics(const DocumentView& document, const std::vector<Diagnostic>& findings);
// What the loader makes of the line under the position, and for a topic's
// lines how the topic fits in; null past the file's lines.
json hover(const DocumentView& document, TextPosition position);
// From a context line: the replies it fits.
json definition(const DocumentView& document, TextPosition position);
// From a greeting, no-match or response line: the context lines of the
// topics it makes eligible (and the line itself when asked for).
json references(const DocumentView& document, TextPosition position, bool include_declaration);
// The greeting block, the no-match blocks and the topics, named by keyword.
json document_symbols(const DocumentView& document);
// On each sample question: whether its topic answers it, or which does;
// on the first kMaxCodeLenses of them, as many as anyone reads in an
// editor, so that a file of millions costs no more than a small one.
constexpr size_t kMaxCodeLenses = 10000;
json code_lenses(const DocumentView& document);
// After an asterisk: the tokens that act on the line under the position.
json completion(const DocumentView& document, TextPosition position);
// For the findings in the range: a count changed so that the lines after
// it read as meant, where exactly one such change clears findings.
json code_actions(const DocumentView& document, TextRange range);

}  // namespace mirdlek::lsp
