/*
 * Replays queued keys against a virtual clock that moves only when a sleep or a clock reading adds
 * to it, so no call really waits.
 */
#include "console/memory_backend.h"

namespace mirdlek {

MemoryBackend::MemoryBackend(LocalTime start) : start_(start) {}

LocalTime MemoryBackend::default_start() {
  LocalTime t;
  t.date = Date{2024, 3, 7};
  t.time = ClockTime{9, 5, 0, 0};
  return t;
}

void MemoryBackend::push_keys(std::string_view bytes) {
  for (char c : bytes) push_key(static_cast<unsigned char>(c));
}

Key MemoryBackend::next_key() {
  if (keys_.empty()) return Key{Key::Kind::End, 0};
  Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void MemoryBackend::sleep_ms(int ms) {
  sleeps_.push_back(ms);
  if (ms > 0) elapsed_ms_ += ms;
}

LocalTime MemoryBackend::now() {
  // The hundredths already hold the upper digits of the millisecond, so only its last digit is
  // added: 25 and 257 give 257.
  int64_t start_ms =
      ((start_.time.hour * 60 + start_.time.minute) * 60 + start_.time.second) * 1000 +
      start_.time.hundredths * 10 + start_.millisecond % 10;
  // Past midnight the time wraps to 0 while the date stays the start's.
  int64_t day_ms = (start_ms + elapsed_ms_) % (24 * 3600 * 1000);
  LocalTime t;
  t.date = start_.date;
  t.millisecond = static_cast<int>(day_ms % 1000);
  t.time.hundredths = static_cast<uint8_t>(t.millisecond / 10);
  int64_t seconds = day_ms / 1000;
  t.time.second = static_cast<uint8_t>(seconds % 60);
  t.time.minute = static_cast<uint8_t>(seconds / 60 % 60);
  t.time.hour = static_cast<uint8_t>(seconds / 3600);
  elapsed_ms_ += reading_cost_ms_;
  return t;
}

}  // namespace mirdlek
