// The language server's message reader and dispatch on arbitrary bytes, as
// a client might send them: the framing, the JSON, the parameters and the
// documents are all whatever the fuzzer makes. Nothing may crash or hang,
// every message the server sends must be valid JSON text (UTF-8 included),
// and the reader must always make progress or end.
//
// The limits on a message are the server's own, made small so that inputs
// of the fuzzer's size reach each of them: the content's length, the
// nesting, the values, and the length of a request that carries no document.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lsp/lsp_framing.h"
#include "lsp/lsp_server.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

class BytesSource : public mirdlek::ByteSource {
 public:
  BytesSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(char* buffer, size_t size) override {
    // Short reads, so that messages cross the reader's refills.
    size_t n = std::min({size, size_ - at_, size_t{97}});
    std::memcpy(buffer, data_ + at_, n);
    at_ += n;
    return n;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

constexpr size_t kContentLimit = size_t{1} << 16;
constexpr mirdlek::MessageLimits kLimits{8, 2000, 2048};

// Opens the session, so that the fuzzer's own messages reach every method.
const char kInitialize[] = "{\"jsonrpc\":\"2.0\",\"id\":0,\"method\":\"initialize\",\"params\":{}}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t sent = 0;
  mirdlek::LspServer server(
      9,
      [&sent](const nlohmann::json& message) {
        std::string text = message.dump();  // throws, and so aborts, on text that is not UTF-8
        check(!text.empty());
        ++sent;
      },
      mirdlek::CommonWords::system(), kLimits);
  server.handle(kInitialize);
  BytesSource source(data, size);
  mirdlek::MessageReader reader(source, kContentLimit);
  // Each message takes at least the bytes of its header's empty line.
  for (size_t messages = 0; messages <= size; ++messages) {
    mirdlek::FramedMessage message = reader.next();
    using Kind = mirdlek::FramedMessage::Kind;
    if (message.kind == Kind::End || message.kind == Kind::Malformed) break;
    if (message.kind == Kind::Oversized)
      server.refuse(message.problem);
    else
      server.handle(message.content);
    if (server.diagnostics_due()) server.publish_diagnostics();
    if (server.exit_requested()) break;
  }
  check(sent >= 1);
  return 0;
}
