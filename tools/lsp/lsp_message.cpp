/*
 * Reads a message's text in two passes. A parser driven by events first walks the whole text and
 * leaves its figures in a Survey; read_message then tests them against the limits and parses the
 * text a second time, into a value, only when they hold. Text that fails to parse comes back as
 * NotJson, and text beyond a limit as Refused with the id the survey caught.
 */
#include "lsp/lsp_message.h"

#include <algorithm>

namespace mirdlek {

using nlohmann::json;

namespace {

// What the survey learns of a message, from the parser's events alone.
class Survey : public nlohmann::json_sax<json> {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t number) override {
    // The member is tested before value() clears it; in the other order no id would be recorded.
    if (member_ == Member::Id) id = number;
    return value();
  }
  bool number_unsigned(number_unsigned_t number) override {
    if (member_ == Member::Id) id = number;
    return value();
  }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& text) override {
    if (member_ == Member::Id) id = text;
    if (member_ == Member::Method) method = text;
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t& name) override {
    // The message's own members are those of the outermost object.
    if (depth_ == 1)
      member_ = name == "id" ? Member::Id : name == "method" ? Member::Method : Member::Other;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  int deepest = 0;
  size_t values = 0;
  json id;
  std::string method;

 private:
  enum class Member { None, Id, Method, Other };

  bool value() {
    // An array or object counts as one value too, through open(): {"id":7,"method":"x"} makes
    // three.
    ++values;
    // Clearing it keeps what lies inside a container from passing for the member itself: in
    // {"id":[5]} the 5 arrives with None set, and id stays null.
    member_ = Member::None;
    return true;
  }
  bool open() {
    value();
    deepest = std::max(deepest, ++depth_);
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  int depth_ = 0;
  Member member_ = Member::None;
};

ReadMessage refused(json id, std::string problem) {
  ReadMessage read;
  read.kind = ReadMessage::Kind::Refused;
  read.id = std::move(id);
  read.problem = std::move(problem);
  return read;
}

}  // namespace

bool carries_document(std::string_view method) {
  return method == "textDocument/didOpen" || method == "textDocument/didChange";
}

ReadMessage read_message(std::string_view content, const MessageLimits& limits) {
  Survey survey;
  if (!json::sax_parse(content, &survey)) return ReadMessage{};
  // Exactly limits.depth levels still pass. When several limits are broken, only the first one
  // tested is reported.
  if (survey.deepest > limits.depth)
    return refused(survey.id,
                   "the message nests more than " + std::to_string(limits.depth) + " levels deep");
  if (survey.values > limits.values)
    return refused(survey.id,
                   "the message holds more than " + std::to_string(limits.values) + " values");
  if (content.size() > limits.request_bytes && !carries_document(survey.method))
    return refused(survey.id,
                   "a message of " + std::to_string(content.size()) + " bytes is longer than the " +
                       std::to_string(limits.request_bytes) +
                       " bytes a message may have unless it opens or changes a document");
  ReadMessage read;
  // With false as the third argument a failure gives a discarded value instead of an exception.
  read.message = json::parse(content, nullptr, false);
  if (read.message.is_discarded()) return ReadMessage{};
  read.kind = ReadMessage::Kind::Read;
  read.id = std::move(survey.id);
  return read;
}

}  // namespace mirdlek
