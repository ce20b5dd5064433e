/*
 * A bounded first-in, first-out byte queue that reports an overflow once until it is emptied.
 */
#include "terminal/type_ahead.h"

#include <algorithm>

namespace mirdlek {

bool TypeAhead::add(const unsigned char* bytes, size_t count) {
  // The size never exceeds kCapacity, so this cannot wrap; with 10 bytes free and 15 offered, 10
  // are kept.
  size_t kept = std::min(count, kCapacity - bytes_.size());
  bytes_.insert(bytes_.end(), bytes, bytes + kept);
  if (kept == count || dropping_) return false;
  dropping_ = true;
  return true;
}

size_t TypeAhead::take(unsigned char* out, size_t max) {
  size_t count = std::min(max, bytes_.size());
  std::copy_n(bytes_.begin(), count, out);
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
  if (bytes_.empty()) dropping_ = false;
  return count;
}

void TypeAhead::clear() {
  bytes_.clear();
  dropping_ = false;
}

}  // namespace mirdlek
