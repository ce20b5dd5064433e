// Findings about a knowledge base, in the format compilers use, so that
// editors can jump to the line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdlek {

// A note tells what the program will do where that is most likely meant but
// worth knowing; a finding that follows from another one is a note as well.
enum class Severity { Warning, Error, Note };

// One line written anew that mends a finding, for an editor's quick fix.
struct LineMend {
  std::string title;  // what it does, as a menu item: Write "PIN " with a blank after it
  std::string text;   // the finding's line as it would read
  bool operator==(const LineMend&) const = default;
};

struct Diagnostic {
  int line = 0;
  Severity severity = Severity::Warning;
  std::string message;
  std::string hint;  // what to do about it, in a few words
  // The line of the finding this one follows from, which names the cause:
  // mend that one and this one goes too. 0 when it stands on its own.
  int caused_by = 0;
  std::optional<LineMend> mend{};  // when rewriting the finding's line mends it
  bool operator==(const Diagnostic&) const = default;
};

// "error", "warning" or "note".
const char* severity_name(Severity severity);
// FILE:LINE: warning: MESSAGE (hint: HINT); a finding that follows from
// another one reads FILE:LINE: note: follows from line N: MESSAGE.
std::string format_diagnostic(std::string_view file, const Diagnostic& diagnostic);
// By line, each finding that follows from another one right after it;
// findings on the same line keep the order in which they were made.
void sort_by_line(std::vector<Diagnostic>& diagnostics);

}  // namespace mirdlek
