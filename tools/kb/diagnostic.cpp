/*
 * Turns findings into one-line text and puts them in reading order. The file name is escaped here,
 * while the message and hint go out exactly as the finding holds them.
 */
#include "kb/diagnostic.h"

#include <algorithm>

#include "kb/display.h"

namespace mirdlek {

std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic) {
  std::string text = escape_text(file) + ":" + std::to_string(diagnostic.line) + ": ";
  text += severity_name(diagnostic.severity);
  text += ": ";
  if (diagnostic.caused_by)
    text += "follows from line " + std::to_string(diagnostic.caused_by) + ": ";
  text += diagnostic.message;
  if (!diagnostic.hint.empty()) text += " (hint: " + diagnostic.hint + ")";
  return text;
}

const char* severity_name(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only by a value outside the enumerators.
  return "warning";
}

void sort_by_line(std::vector<Diagnostic>& diagnostics) {
  // A consequence stands under its cause, which stands at the cause's line.
  auto place = [](const Diagnostic& d) { return d.caused_by ? d.caused_by : d.line; };
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) {
                     if (place(a) != place(b)) return place(a) < place(b);
                     if ((a.caused_by != 0) != (b.caused_by != 0)) return b.caused_by != 0;
                     // Two independent findings on one line compare equal both ways, which leaves
                     // their order to the stable sort.
                     return a.caused_by != 0 && a.line < b.line;
                   });
}

}  // namespace mirdlek
