#pragma once

#include <cstdint>

namespace mirdlek {

// The program's pseudo-random generator: a linear congruential generator
// that starts from the same state in every run and is never reseeded, so
// the same input always gives the same random decisions.
class Random15 {
 public:
  int next() {
    state_ = state_ * 22695477u + 1u;
    return static_cast<int>((state_ >> 16) & 0x7fff);
  }

 private:
  uint32_t state_ = 1;
};

// Maps a draw r (0-32767) to 0..n-1 in 32-bit arithmetic.
inline int32_t scale_draw(int32_t n, int r) {
  return static_cast<int32_t>((int64_t{n} * r) / 32768);
}

}  // namespace mirdlek
