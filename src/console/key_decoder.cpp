#include "console/key_decoder.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cp437.h"

namespace mirdlek {
namespace {

// Longer than any key a terminal sends; a longer sequence is noise and is
// skipped rather than stored.
constexpr std::size_t kMaxSequence = 32;

Key byte_key(int code) {
  return Key{Key::Kind::Byte, code};
}
Key extended_key(int scan) {
  return Key{Key::Kind::Extended, scan};
}
const Key kOtherKey = extended_key(kScanOther);
bool is_other(const Key& key) {
  return key.kind == Key::Kind::Extended && key.code == kScanOther;
}

bool is_parameter(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool is_intermediate(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool is_final(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}

// Where an escape sequence stands by the grammar of CSI (ESC [ parameters
// intermediates final) and SS3 (ESC O parameters final) alone.
struct Shape {
  enum class Kind { Incomplete, Complete, Broken };
  Kind kind;
  // Complete: the bytes of the sequence. Broken: the bytes before the one
  // that cannot belong to it.
  std::size_t length = 0;
};

Shape shape_of(std::string_view seq) {
  if (seq.size() < 2) return {Shape::Kind::Incomplete};
  // Escape followed by anything else is Escape, then that byte as a key.
  if (seq[1] != '[' && seq[1] != 'O') return {Shape::Kind::Complete, 1};
  std::size_t i = 2;
  while (i < seq.size() && is_parameter(seq[i])) ++i;
  if (seq[1] == '[')
    while (i < seq.size() && is_intermediate(seq[i])) ++i;
  if (i == seq.size()) return {Shape::Kind::Incomplete};
  if (is_final(seq[i])) return {Shape::Kind::Complete, i + 1};
  return {Shape::Kind::Broken, i};
}

// The first number of a parameter string ("1;5" gives 1), 0 when absent.
int first_parameter(std::string_view params) {
  int n = 0;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 9999) break;  // no key number is this large
  }
  return n;
}

// VT220 editing keys, ESC [ n ~ (and rxvt's ^ and @ for Ctrl and
// Ctrl-Shift): 1 and 7 are Home, 4 and 8 End, 3 Delete.
Key numbered_key(int n) {
  switch (n) {
    case 1:
    case 7:
      return extended_key(kScanHome);
    case 4:
    case 8:
      return extended_key(kScanEnd);
    case 3:
      return extended_key(kScanDelete);
    default:
      return kOtherKey;
  }
}

// A CSI sequence's key from its final byte and first parameter, whatever
// modifiers follow (ESC [ 1 ; 5 D is still Left).
Key csi_key(std::string_view body) {
  const char final = body.back();
  const std::string_view params = body.substr(0, body.size() - 1);
  // Private markers (< = > ?) and intermediates belong to reports and
  // other functions, never to the editing keys.
  if (params.find_first_not_of("0123456789:;") != std::string_view::npos) return kOtherKey;
  switch (final) {
    case 'D':
      return extended_key(kScanLeft);
    case 'C':
      return extended_key(kScanRight);
    case 'H':
      return extended_key(kScanHome);
    case 'F':
      return extended_key(kScanEnd);
    case '~':
    case '^':
    case '@':
      return numbered_key(first_parameter(params));
    default:
      return kOtherKey;
  }
}

// An SS3 sequence's key from its final byte. Besides the cursor keys this
// covers the keypad in application mode, whose Enter and characters are
// what the user typed.
Key ss3_key(std::string_view body) {
  static constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j .. ESC O y
  const char final = body.back();
  switch (final) {
    case 'D':
    case 'd':  // rxvt's Ctrl-Left
      return extended_key(kScanLeft);
    case 'C':
    case 'c':  // rxvt's Ctrl-Right
      return extended_key(kScanRight);
    case 'H':
      return extended_key(kScanHome);
    case 'F':
      return extended_key(kScanEnd);
    case 'M':
      return byte_key(kKeyEnter);
    default:
      if (final >= 'j' && final <= 'y') return byte_key(kKeypad[final - 'j']);
      return kOtherKey;
  }
}

// The key of a sequence that shape_of() found complete.
Key generic_key(std::string_view seq) {
  if (seq.size() == 1) return byte_key(kKeyEscape);
  if (seq[1] == '[') return csi_key(seq.substr(2));
  return ss3_key(seq.substr(2));
}

// A key capability that names a key the editor uses.
std::optional<Key> editing_capability(std::string_view name) {
  static const std::map<std::string_view, Key> kEditing = {
      {"khome", extended_key(kScanHome)},   {"kHOM", extended_key(kScanHome)},
      {"kend", extended_key(kScanEnd)},     {"kEND", extended_key(kScanEnd)},
      {"kcub1", extended_key(kScanLeft)},   {"kLFT", extended_key(kScanLeft)},
      {"kcuf1", extended_key(kScanRight)},  {"kRIT", extended_key(kScanRight)},
      {"kdch1", extended_key(kScanDelete)}, {"kDC", extended_key(kScanDelete)},
      {"kbs", byte_key(kKeyBackspace)},     {"kent", byte_key(kKeyEnter)},
  };
  auto it = kEditing.find(name);
  if (it == kEditing.end()) return std::nullopt;
  return it->second;
}

// A byte that may stand for Backspace: not one the decoder needs for
// something else.
bool usable_as_backspace(int b) {
  return b > 0 && b < 0x80 && b != kKeyEscape && b != kKeyEnter && b != '\n';
}

}  // namespace

struct KeyDecoder::Impl {
  int erase = -1;                    // the terminal's erase byte, when usable
  int terminfo_backspace = -1;       // kbs, when it is a single byte
  std::map<std::string, Key> known;  // escape sequences from terminfo

  std::string pending;      // an escape sequence begun
  bool discarding = false;  // skipping the rest of an over-long sequence

  // A UTF-8 character begun.
  char32_t code_point = 0;
  int continuation_needed = 0;
  int utf8_length = 0;

  Impl(int erase_byte, const KeySequences& terminfo_keys) {
    if (usable_as_backspace(erase_byte)) erase = erase_byte;
    for (const auto& [name, sequence] : terminfo_keys) add_capability(name, sequence);
  }

  void add_capability(const std::string& name, const std::string& sequence) {
    // The start of a mouse report, which is not a key; reports are never
    // asked for.
    if (name == "kmous") return;
    if (name == "kbs" && sequence.size() == 1) {
      if (usable_as_backspace(static_cast<unsigned char>(sequence[0])))
        terminfo_backspace = static_cast<unsigned char>(sequence[0]);
      return;
    }
    if (sequence.size() < 2 || sequence.size() > kMaxSequence) return;
    if (static_cast<unsigned char>(sequence[0]) != kKeyEscape) return;
    if (auto key = editing_capability(name)) {
      known[sequence] = *key;
      return;
    }
    // A key whose sequence already reads as an editing key keeps the editing
    // meaning: VT220's Find (ESC [ 1 ~) is what a PC keyboard's Home sends.
    const Shape shape = shape_of(sequence);
    const bool read_anyway = shape.kind == Shape::Kind::Complete &&
                             shape.length == sequence.size() && !is_other(generic_key(sequence));
    if (read_anyway) return;
    known.emplace(sequence, kOtherKey);
  }

  void feed(unsigned char b, std::vector<Key>& out) {
    if (discarding && skip_discarded(b)) return;
    if (!pending.empty()) {
      continue_sequence(b, out);
      return;
    }
    if (continuation_needed > 0) {
      if ((b & 0xC0) == 0x80) {
        continue_utf8(b, out);
        return;
      }
      continuation_needed = 0;  // broken: the byte starts afresh
    }
    start(b, out);
  }

  void flush(std::vector<Key>& out) {
    discarding = false;
    while (!pending.empty()) resolve(true, out);
  }

 private:
  // True when b belongs to the over-long sequence being skipped.
  bool skip_discarded(unsigned char b) {
    if (is_parameter(b) || is_intermediate(b)) return true;
    discarding = false;
    return is_final(b);
  }

  void start(unsigned char b, std::vector<Key>& out) {
    if (b == kKeyEscape) {
      pending.assign(1, static_cast<char>(b));
    } else if (b == 0) {
      // NUL cannot be told from the 0 that begins an extended key.
    } else if (b < 0x80) {
      out.push_back(byte_key(ascii_key(b)));
    } else {
      start_utf8(b);
    }
  }

  // In raw mode the Enter key sends a carriage return; a line feed comes
  // only from Ctrl-J, which is a control key like any other.
  int ascii_key(unsigned char b) const {
    if (b == kKeyBackspace || b == erase || b == terminfo_backspace) return kKeyBackspace;
    return b;
  }

  void start_utf8(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) {
      begin_utf8(2, b & 0x1F);
    } else if (b >= 0xE0 && b <= 0xEF) {
      begin_utf8(3, b & 0x0F);
    } else if (b >= 0xF0 && b <= 0xF4) {
      begin_utf8(4, b & 0x07);
    }
    // Anything else cannot begin a character and is dropped.
  }

  void begin_utf8(int length, char32_t bits) {
    utf8_length = length;
    continuation_needed = length - 1;
    code_point = bits;
  }

  void continue_utf8(unsigned char b, std::vector<Key>& out) {
    code_point = (code_point << 6) | (b & 0x3F);
    if (--continuation_needed > 0) return;
    static constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code_point >= kShortest[utf8_length] && code_point <= 0x10FFFF &&
                       !(code_point >= 0xD800 && code_point <= 0xDFFF);
    if (!valid) return;
    const int glyph = cp437_typed(code_point);
    if (glyph >= 0) out.push_back(byte_key(glyph));
  }

  void continue_sequence(unsigned char b, std::vector<Key>& out) {
    pending.push_back(static_cast<char>(b));
    auto it = known.lower_bound(pending);
    const bool exact = it != known.end() && it->first == pending;
    if (exact) ++it;
    const bool extendable = it != known.end() && it->first.starts_with(pending);
    if (extendable) return;
    if (exact) {
      out.push_back(known.at(pending));
      pending.clear();
      return;
    }
    if (resolve(false, out)) return;
    if (pending.size() >= kMaxSequence) {
      out.push_back(kOtherKey);
      pending.clear();
      discarding = true;
    }
  }

  // Reports the longest key at the start of the pending bytes and feeds the
  // rest again, so that a broken sequence never swallows the key after it.
  // Returns false while the sequence may still complete and no timeout has
  // passed.
  bool resolve(bool timed_out, std::vector<Key>& out) {
    if (timed_out && pending.size() == 1) {
      out.push_back(byte_key(kKeyEscape));
      pending.clear();
      return true;
    }
    const std::size_t known_length = longest_known_prefix();
    const Shape shape = shape_of(pending);
    std::size_t used = 0;
    if (known_length > 0 && (shape.kind != Shape::Kind::Complete || known_length >= shape.length)) {
      out.push_back(known.at(pending.substr(0, known_length)));
      used = known_length;
    } else if (shape.kind == Shape::Kind::Complete) {
      out.push_back(generic_key(std::string_view(pending).substr(0, shape.length)));
      used = shape.length;
    } else if (shape.kind == Shape::Kind::Broken) {
      used = shape.length;
    } else if (!timed_out) {
      return false;
    } else {
      out.push_back(kOtherKey);  // cut short: still a key, never loose bytes
      used = pending.size();
    }
    const std::string rest = pending.substr(used);
    pending.clear();
    for (unsigned char b : rest) feed(b, out);
    return true;
  }

  std::size_t longest_known_prefix() const {
    for (std::size_t length = pending.size(); length >= 2; --length)
      if (known.count(pending.substr(0, length))) return length;
    return 0;
  }
};

void KeyDecoder::ImplDeleter::operator()(Impl* impl) const {
  delete impl;
}

KeyDecoder::KeyDecoder(int erase, const KeySequences& terminfo_keys)
    : impl_(new Impl(erase, terminfo_keys)) {}

void KeyDecoder::feed(unsigned char byte, std::vector<Key>& out) {
  impl_->feed(byte, out);
}

bool KeyDecoder::pending() const {
  return !impl_->pending.empty() || impl_->discarding;
}

void KeyDecoder::flush_pending(std::vector<Key>& out) {
  impl_->flush(out);
}

}  // namespace mirdlek
