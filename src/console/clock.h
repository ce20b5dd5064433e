// Date and time of day as the console services report them.
#pragma once

#include <cstdint>

namespace mirdlek {

struct ClockTime {
  uint8_t hour = 0;        // 0-23
  uint8_t minute = 0;      // 0-59
  uint8_t second = 0;      // 0-59
  uint8_t hundredths = 0;  // 0-99
};

struct Date {
  int year = 0;   // four digits
  int month = 0;  // 1-12
  int day = 0;    // 1-31
};

// A local wall-clock reading: the date and time of day together, so that a
// start-up that needs both takes them from one reading.
struct LocalTime {
  Date date;
  ClockTime time;
  int millisecond = 0;  // 0-999 within the second, finer than the hundredths
};

}  // namespace mirdlek
