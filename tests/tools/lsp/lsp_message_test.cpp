/*
 * Checks the limits on a message's JSON text: how deep it nests, how many values it holds and,
 * depending on the method, how many bytes it has. The helpers build messages as plain text, so
 * that a case can stand exactly at a limit or just past it. One parameterized test passes each
 * text to read_message and compares the kind, the id and the start of the problem, and also the
 * parsed value when the message was read.
 */
#include "lsp/lsp_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace mirdlek {
namespace {

using nlohmann::json;

std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') +
         std::string(static_cast<size_t>(depth), ']');
}

// A message whose params are `params`, as a request with `id` (a JSON
// text; empty for a notification).
std::string message(const std::string& method, const std::string& params,
                    const std::string& id = "") {
  // The parts are joined as they stand, without escaping, so a string id must bring its own
  // quotes, as "\"a\"" does.
  std::string text = "{\"jsonrpc\":\"2.0\",";
  if (!id.empty()) text += "\"id\":" + id + ",";
  return text + "\"method\":\"" + method + "\",\"params\":" + params + "}";
}

// `count` values in one array.
std::string values(size_t count) {
  // The first value is written before the loop, so count must be at least 1; values(3) gives
  // [0,0,0].
  std::string text = "[0";
  for (size_t i = 1; i < count; ++i) text += ",0";
  return text + "]";
}

struct MessageCase {
  const char* name;
  std::string content;
  ReadMessage::Kind kind;
  json id;              // the id known, read or refused
  const char* problem;  // the start of the problem, for a message refused
};

void PrintTo(const MessageCase& c, std::ostream* out) {
  *out << c.name;
}

using Kind = ReadMessage::Kind;
// The padding alone is kMaxRequestBytes long, so any message with these params is over that limit.
// It has to stand above kCases, which copies it while the file's constants are initialized in
// order.
const std::string kFullRequest = "{\"pad\":\"" + std::string(kMaxRequestBytes, ' ') + "\"}";

// The message object is itself one level, so nested(63) as params makes 64 levels and nested(64)
// makes 65. In the same way the object, its two strings and the params array are four values,
// which is why kMaxMessageValues - 4 zeros come exactly to the limit.
const MessageCase kCases[] = {
    {"ARequest", message("textDocument/hover", "{}", "7"), Kind::Read, 7, ""},
    {"AStringId", message("shutdown", "null", "\"a\""), Kind::Read, "a", ""},
    {"NotJson", "{\"id\":1,", Kind::NotJson, nullptr, ""},
    {"TwoValues", "{} {}", Kind::NotJson, nullptr, ""},
    {"NestedToTheLimit", message("textDocument/hover", nested(kMaxMessageDepth - 1), "1"),
     Kind::Read, 1, ""},
    {"NestedPastTheLimit", message("textDocument/hover", nested(kMaxMessageDepth), "1"),
     Kind::Refused, 1, "the message nests more than 64 levels deep"},
    // The id is known wherever it stands, even after the params.
    {"NestedVeryDeepWithTheIdLast",
     "{\"method\":\"textDocument/hover\",\"params\":" + nested(1000000) + ",\"id\":\"x\"}",
     Kind::Refused, "x", "the message nests"},
    {"AnIdInsideTheParamsIsNotTheMessagesOwn",
     message("textDocument/hover", "{\"id\":5,\"a\":" + nested(100) + "}"), Kind::Refused, nullptr,
     "the message nests"},
    {"ValuesToTheLimit", message("textDocument/didChange", values(kMaxMessageValues - 4)),
     Kind::Read, nullptr, ""},
    {"ValuesPastTheLimit", message("textDocument/didChange", values(kMaxMessageValues), "3"),
     Kind::Refused, 3, "the message holds more than 1048576 values"},
    {"ALongRequest", message("textDocument/hover", kFullRequest, "2"), Kind::Refused, 2,
     "a message of 262"},
    {"ALongCodeAction", message("textDocument/codeAction", kFullRequest, "2"), Kind::Refused, 2,
     "a message of 262"},
    {"ALongNotification", message("textDocument/didClose", kFullRequest), Kind::Refused, nullptr,
     "a message of 262"},
    {"ALongOpen", message("textDocument/didOpen", kFullRequest), Kind::Read, nullptr, ""},
    {"ALongChange", message("textDocument/didChange", kFullRequest), Kind::Read, nullptr, ""},
};

class ReadingAMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ReadingAMessage, KeepsItWithinTheLimits) {
  const MessageCase& c = GetParam();
  ReadMessage read = read_message(c.content);
  EXPECT_EQ(read.kind, c.kind) << read.problem;
  EXPECT_EQ(read.id, c.id);
  // Only the start is compared, so an empty expected problem matches whatever text is there.
  EXPECT_TRUE(read.problem.starts_with(c.problem)) << read.problem;
  // Content that is not JSON would make json::parse throw here, so the comparison is kept to
  // messages that were read.
  if (read.kind == Kind::Read) {
    EXPECT_EQ(read.message, json::parse(c.content));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingAMessage, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirdlek
