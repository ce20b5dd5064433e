/*
 * Turns a finding into one line of text and puts a list of findings in line order, sorting the
 * caller's vector in place.
 */
#include "diagnostic.h"

#include <algorithm>

#include "display.h"

namespace mirdlek {

std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic) {
  std::string text = escape_text(file) + ":" + std::to_string(diagnostic.line) + ": ";
  text += diagnostic.severity == Severity::Error ? "error: " : "warning: ";
  text += diagnostic.message;
  // An empty hint leaves out the parentheses as well.
  if (!diagnostic.hint.empty()) text += " (hint: " + diagnostic.hint + ")";
  return text;
}

void sort_by_line(std::vector<Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
}

}  // namespace mirdlek
