// The key decoder on arbitrary bytes, in arbitrary reads with the escape
// timeout passing between them. The data chooses the terminal and, from its
// end, the length of each read; the rest are the bytes the terminal sent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/key_decoder.h"
#include "terminal/terminal_caps.h"

namespace {

using mirdlek::Key;

void check(bool condition) {
  if (!condition) std::abort();
}

bool valid(const Key& key) {
  if (key.kind == Key::Kind::Byte) return key.code >= 1 && key.code <= 255;
  if (key.kind != Key::Kind::Extended) return false;
  switch (key.code) {
    case mirdlek::kScanHome:
    case mirdlek::kScanLeft:
    case mirdlek::kScanRight:
    case mirdlek::kScanEnd:
    case mirdlek::kScanDelete:
    case mirdlek::kScanOther:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kTerms[] = {"xterm-256color", "linux", "rxvt-unicode",
                                       "mirdlek-no-such-terminal"};
  // Reading terminfo is slow: each entry is read once for all runs.
  static const std::vector<mirdlek::KeySequences> kTermKeys = [] {
    std::vector<mirdlek::KeySequences> keys;
    for (const char* term : kTerms) keys.push_back(mirdlek::read_terminal_caps(term).keys);
    return keys;
  }();
  FuzzedDataProvider input(data, size);
  mirdlek::KeyDecoder decoder(input.ConsumeIntegralInRange<int>(0, 255),
                              kTermKeys[input.ConsumeIntegralInRange<int>(0, 3)]);
  std::vector<Key> keys;
  std::size_t fed = 0;
  while (input.remaining_bytes() > 0) {
    const std::size_t length = input.ConsumeIntegralInRange<std::size_t>(0, 80);
    for (uint8_t b : input.ConsumeBytes<uint8_t>(length)) decoder.feed(b, keys);
    fed += length;
    if (decoder.pending()) decoder.flush_pending(keys);
    check(!decoder.pending());
    // Every key comes from at least one byte.
    check(keys.size() <= fed);
  }
  for (const Key& key : keys) check(valid(key));
  return 0;
}
