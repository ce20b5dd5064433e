#include "console/console.h"

#include "console/run_end.h"

namespace mirdlek {

void Console::console_putc(int c) {
  auto code = static_cast<unsigned char>(c);
  record(ConsoleOp::Kind::Putc, code);
  backend_.output(code, false);
  if (screen_.put(code)) {
    record(ConsoleOp::Kind::Bell, 7);
    backend_.bell();
  }
}

void Console::console_print(std::string_view text) {
  for (char c : text) console_putc(static_cast<unsigned char>(c));
}

void Console::stdout_print(std::string_view text) {
  for (char ch : text) {
    auto code = static_cast<unsigned char>(ch);
    record(ConsoleOp::Kind::Stdout, code);
    backend_.output(code, true);
    if (screen_.put_stdout(code)) backend_.bell();
  }
}

int Console::read_key() {
  if (pending_scan_code_ >= 0) {
    int code = pending_scan_code_;
    pending_scan_code_ = -1;
    return code;
  }
  backend_.present(screen_);
  Key key = backend_.next_key();
  if (key.kind == Key::Kind::End) throw RunEnded{};
  if (key.kind == Key::Kind::Extended) {
    record(ConsoleOp::Kind::Key, 0);
    pending_scan_code_ = key.code;
    return 0;
  }
  record(ConsoleOp::Kind::Key, key.code);
  return key.code;
}

void Console::wait_ms(int n) {
  record(ConsoleOp::Kind::WaitMs, n);
  if (n <= 0) return;
  backend_.present(screen_);
  backend_.sleep_ms(n);
}

// Sleeps until the seconds value of the time-of-day clock differs from the
// one in `since`: to the next whole second by the latest reading, then in
// short steps should the sleep have come back a little early. Gives the
// reading that saw the change, so that the next change is counted from it.
LocalTime Console::next_second_change(LocalTime since) {
  LocalTime now = since;
  for (;;) {
    int remaining = 1000 - now.millisecond;
    backend_.sleep_ms(remaining > 0 ? remaining : 1);
    now = backend_.now();
    if (now.time.second != since.time.second || now.time.minute != since.time.minute ||
        now.time.hour != since.time.hour)
      return now;
  }
}

// One reading gives both the hundredths to come back to and the second whose
// change is the first one counted: a second reading could already lie in the
// next second and lose that change.
void Console::wait_seconds(int n) {
  record(ConsoleOp::Kind::WaitSeconds, n);
  backend_.present(screen_);
  LocalTime now = backend_.now();
  int target_hundredths = now.time.hundredths > 90 ? 90 : now.time.hundredths;
  for (int i = 0; i < n; ++i) now = next_second_change(now);
  while (now.time.hundredths < target_hundredths) {
    int short_by = target_hundredths * 10 - now.millisecond;
    backend_.sleep_ms(short_by > 0 ? short_by : 1);
    now = backend_.now();
  }
}

int Console::random15() {
  int r = random_source_ ? random_source_() : generator_.next();
  record(ConsoleOp::Kind::Random, r);
  return r;
}

}  // namespace mirdlek
