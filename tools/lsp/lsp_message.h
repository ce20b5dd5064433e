// One message's content read as JSON within the server's limits. The
// content is surveyed first with the parser's event interface, which keeps
// a counter per level and builds nothing: how deep it nests, how many
// values it holds, and its own "id" and "method". Only a message within
// the limits is built into a value, so that no message can exhaust the
// stack or the memory, and one refused is still answered to its id.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace mirdlek {

// How deeply a message may nest arrays and objects. The protocol's deepest
// messages, a code action's diagnostics with their related locations,
// reach eight levels.
constexpr int kMaxMessageDepth = 64;
// How many JSON values a message may hold. A change of a range costs ten,
// so one message may change a document in a hundred thousand places; built
// into values, a message this full takes about as much memory as the
// largest document does.
constexpr size_t kMaxMessageValues = size_t{1} << 20;
// The largest message other than one that opens or changes a document,
// which alone carry a document's text. The others carry a position or a
// range, or at most a client's capabilities or the diagnostics of a range:
// a few kilobytes.
constexpr size_t kMaxRequestBytes = size_t{256} << 10;

// The limits a server reads its messages within; a test of the reading
// itself may make them small.
struct MessageLimits {
  int depth = kMaxMessageDepth;
  size_t values = kMaxMessageValues;
  size_t request_bytes = kMaxRequestBytes;
};

struct ReadMessage {
  enum class Kind {
    Read,     // `message` holds it
    NotJson,  // the content is not JSON text
    Refused,  // JSON, but beyond a limit; `problem` says which
  };
  Kind kind = Kind::NotJson;
  nlohmann::json message;
  nlohmann::json id;  // the message's own id when it is a number or a string, else null
  std::string problem;
};

// Whether a method carries a document's text.
bool carries_document(std::string_view method);

ReadMessage read_message(std::string_view content, const MessageLimits& limits = {});

}  // namespace mirdlek
