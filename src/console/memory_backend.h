// The in-memory backend for tests: scripted keys, a virtual clock that the
// waits advance, and a record of every sleep and bell.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/backend.h"

namespace mirdlek {

class MemoryBackend : public ConsoleBackend {
 public:
  explicit MemoryBackend(LocalTime start = default_start());

  // The clock the tests use: 7 March 2024, 09:05:00.00.
  static LocalTime default_start();

  // Queues key codes; an extended key is pushed with push_extended.
  void push_keys(std::string_view bytes);
  void push_key(int code) { keys_.push_back(Key{Key::Kind::Byte, code}); }
  void push_extended(int scan_code) { keys_.push_back(Key{Key::Kind::Extended, scan_code}); }
  // Makes every clock reading move the virtual clock on by `ms`, as a real
  // clock moves on between two readings, so that a caller that reads it
  // twice where once would do can be caught.
  void set_reading_cost_ms(int ms) { reading_cost_ms_ = ms; }

  void present(Screen&) override { ++presents_; }
  Key next_key() override;
  void sleep_ms(int ms) override;
  LocalTime now() override;
  void bell() override { ++bells_; }
  void output(unsigned char c, bool) override { output_ += static_cast<char>(c); }

  int64_t elapsed_ms() const { return elapsed_ms_; }  // virtual time since the start
  const std::vector<int>& sleeps() const { return sleeps_; }
  int bells() const { return bells_; }
  int presents() const { return presents_; }
  const std::string& output() const { return output_; }  // every code written, in order

 private:
  LocalTime start_;          // the virtual clock at elapsed 0
  std::deque<Key> keys_;     // still to be read
  int64_t elapsed_ms_ = 0;   // moved on by sleeps and clock readings
  int reading_cost_ms_ = 0;  // added by each clock reading
  std::vector<int> sleeps_;  // every sleep asked for, in order
  int bells_ = 0;
  int presents_ = 0;
  std::string output_;
};

}  // namespace mirdlek
