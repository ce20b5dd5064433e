// Findings about a knowledge base, in the format compilers use, so that
// editors can jump to the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirdlek {

enum class Severity { Warning, Error };

struct Diagnostic {
  int line = 0;
  Severity severity = Severity::Warning;
  std::string message;
  std::string hint;  // what to do about it, in a few words
  bool operator==(const Diagnostic&) const = default;
};

// FILE:LINE: warning: MESSAGE (hint: HINT)
std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic);
// By line; findings on the same line keep the order in which they were made.
void sort_by_line(std::vector<Diagnostic>& diagnostics);

}  // namespace mirdlek
