#include "console/key_decoder.h"

namespace mirdlek {
// Placeholder until the decoder lands: every byte is a key.
struct KeyDecoder::Impl {};
void KeyDecoder::ImplDeleter::operator()(Impl* impl) const { delete impl; }
KeyDecoder::KeyDecoder(int, const char*) : impl_(new Impl) {}
void KeyDecoder::feed(unsigned char byte, std::vector<Key>& out) { out.push_back(Key{Key::Kind::Byte, byte}); }
bool KeyDecoder::pending() const { return false; }
void KeyDecoder::flush_pending(std::vector<Key>&) {}
}  // namespace mirdlek
