#include "terminal/terminal_caps.h"

#include <term.h>

#include <cstdlib>
#include <cstring>

namespace mirdlek {

namespace {

// A string capability with its padding ("$<5>") left out; empty when the
// entry lacks it.
std::string string_capability(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    const char* padding_end = p[0] == '$' && p[1] == '<' ? std::strchr(p, '>') : nullptr;
    if (padding_end)
      p = padding_end;
    else
      text += *p;
  }
  return text;
}

// tmux fills such cells with the current background although its terminfo
// entries (tmux, screen) do not say so; tmux sets $TMUX in its panes.
bool inside_tmux() {
  const char* term = std::getenv("TERM");
  bool tmux_term =
      term && (std::strncmp(term, "tmux", 4) == 0 || std::strncmp(term, "screen", 6) == 0);
  return tmux_term && std::getenv("TMUX") != nullptr;
}

}  // namespace

TerminalCaps read_terminal_caps(const char* term) {
  TerminalCaps caps;
  // Whoever else uses terminfo in this process keeps its own entry.
  TERMINAL* const previous = cur_term;
  int error = 0;
  if (setupterm(term, -1, &error) != 0) {  // 0 is curses' OK
    set_curterm(previous);
    const char* name = term ? term : std::getenv("TERM");
    caps.moves_cursor = !(name && std::strcmp(name, "dumb") == 0);
    return caps;
  }
  caps.moves_cursor = !string_capability("cup").empty();
  caps.back_colour_erase = tigetflag(const_cast<char*>("bce")) > 0;
  caps.keypad_on = string_capability("smkx");
  caps.keypad_off = string_capability("rmkx");
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const char* name = strnames[i];
    if (name[0] != 'k') continue;
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) continue;
    caps.keys.emplace_back(name, value);
  }
  TERMINAL* const ours = set_curterm(previous);
  del_curterm(ours);
  return caps;
}

const TerminalCaps& terminal_caps() {
  static const TerminalCaps caps = [] {
    TerminalCaps read = read_terminal_caps(nullptr);
    read.back_colour_erase = read.back_colour_erase || inside_tmux();
    return read;
  }();
  return caps;
}

bool terminal_has_bce() {
  return terminal_caps().back_colour_erase;
}

}  // namespace mirdlek
