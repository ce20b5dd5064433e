// Keys typed ahead: the bytes read from a terminal while the program asks
// for no key (a reply being typed out), kept in the order typed until the
// line editor asks for them. A terminal's own input queue holds only a few
// kilobytes; once it is full, the terminal takes nothing more from the
// keyboard, and Ctrl-C, Ctrl-\ and Ctrl-Z behind a paste would wait until
// the program had read everything before them. Read into this queue at
// every wait, they act at once.
#pragma once

#include <cstddef>
#include <deque>

namespace mirdlek {

class TypeAhead {
 public:
  // Larger than any paste a person makes; bytes beyond it are dropped.
  static constexpr size_t kCapacity = size_t{1} << 20;

  // Appends the bytes that fit and drops the rest. True when this call
  // began dropping: the first bytes dropped since the queue was last empty,
  // which the terminal's bell announces once.
  bool add(const unsigned char* bytes, size_t count);
  // Moves up to `max` of the oldest bytes to `out`; the count moved.
  size_t take(unsigned char* out, size_t max);
  // Throws every byte away, as the terminal does with its own queue when a
  // signal key is typed.
  void clear();
  bool empty() const { return bytes_.empty(); }
  size_t size() const { return bytes_.size(); }

 private:
  std::deque<unsigned char> bytes_;
  bool dropping_ = false;  // bytes were dropped since the queue was last empty
};

}  // namespace mirdlek
