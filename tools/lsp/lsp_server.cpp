/*
 * Serves the language protocol over two descriptors. run_lsp_server takes framed messages from the
 * reader and passes their content to one LspServer, whose messages go back through the send_
 * callback as frames. handle checks a message's shape, and dispatch sorts it by its id: a request
 * goes to answer, whose result or exception becomes one reply, and a notification goes to notice
 * and gets none. Both work on the open documents and on the flags that initialize, shutdown and
 * exit set. A changed document is only marked; the loop has its diagnostics made later.
 */
#include "lsp/lsp_server.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "check/check.h"
#include "kb/loaded_kb.h"
#include "lsp/lsp_features.h"
#include "lsp/lsp_framing.h"
#include "lsp/lsp_positions.h"
#include "workdir/posix_io.h"

namespace mirdlek {

using nlohmann::json;

namespace {

// JSON-RPC's error codes, and the protocol's own.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

constexpr int kIncrementalSync = 2;

// Thrown by answer and caught in dispatch. It is no json::exception, so an unknown name is not
// reported as bad parameters.
struct UnknownMethod {};

json capabilities() {
  return {{"positionEncoding", "utf-16"},
          {"textDocumentSync", {{"openClose", true}, {"change", kIncrementalSync}}},
          {"hoverProvider", true},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"documentSymbolProvider", true},
          {"codeLensProvider", {{"resolveProvider", false}}},
          {"completionProvider", {{"triggerCharacters", {"*"}}}},
          {"codeActionProvider", {{"codeActionKinds", {"quickfix"}}}}};
}

// Throws a json::exception when a member is absent or the uri is no string, which dispatch answers
// with kInvalidParams or, for a notification, drops. The reference points into params.
const std::string& uri_of(const json& params) {
  return params.at("textDocument").at("uri").get_ref<const std::string&>();
}

// The list is complete before a document is touched, so one bad entry throws while the text is
// still as it was.
std::vector<TextChange> changes_of(const json& params) {
  std::vector<TextChange> changes;
  for (const json& change : params.at("contentChanges")) {
    TextChange parsed;
    if (change.contains("range")) parsed.range = lsp::range_from_json(change.at("range"));
    parsed.bytes = bytes_from_editor(change.at("text").get_ref<const std::string&>());
    changes.push_back(std::move(parsed));
  }
  return changes;
}

// Whether the input has something to read within `wait`; its end counts.
bool input_within(int fd, std::chrono::milliseconds wait) {
  pollfd ready = {fd, POLLIN, 0};
  for (;;) {
    int got = poll(&ready, 1, static_cast<int>(wait.count()));
    if (got >= 0) return got > 0;
    if (errno != EINTR) return true;  // let the read find out what is wrong
  }
}

}  // namespace

// The word list is held by reference and must outlive the server.
LspServer::LspServer(int hour, Send send, const CommonWords& common_words, MessageLimits limits)
    : hour_(hour), common_words_(common_words), limits_(limits), send_(std::move(send)) {}

void LspServer::handle(std::string_view content) {
  ReadMessage read = read_message(content, limits_);
  if (read.kind == ReadMessage::Kind::NotJson) return refuse("the message is not JSON");
  if (read.kind == ReadMessage::Kind::Refused)
    return reply_error(read.id, kInvalidRequest, read.problem);
  const json& message = read.message;
  if (!message.is_object())
    return reply_error(nullptr, kInvalidRequest, "a message is a JSON object");
  // Null means a notification. An explicit "id": null is not one: it fails the test below, as 1.5
  // does, and is refused.
  const json* id = nullptr;
  if (auto found = message.find("id"); found != message.end()) {
    if (!found->is_number_integer() && !found->is_string())
      return reply_error(nullptr, kInvalidRequest, "a request's id is a number or a string");
    id = &*found;
  }
  auto method = message.find("method");
  if (method == message.end()) {
    if (id && (message.contains("result") || message.contains("error"))) return;  // not asked for
    return reply_error(id ? *id : json(nullptr), kInvalidRequest, "the message has no method");
  }
  if (!method->is_string())
    return reply_error(id ? *id : json(nullptr), kInvalidRequest, "the method is not a string");
  // The parameters are used where they lie: a copy would cost as much again.
  static const json kNoParams;
  // Absent parameters read as null, on which at() throws: a hover without them ends as
  // kInvalidParams, while shutdown, which reads none, works.
  auto params = message.find("params");
  dispatch(method->get_ref<const std::string&>(), params == message.end() ? kNoParams : *params,
           id);
}

void LspServer::refuse(std::string_view problem) {
  reply_error(nullptr, kParseError, std::string(problem));
}

void LspServer::dispatch(const std::string& method, const json& params, const json* id) {
  if (!id) {
    try {
      notice(method, params);
    } catch (const json::exception&) {
      // A notification gets no answer; one that cannot be read is dropped.
    }
    return;
  }
  // Before initialize every other request gets kServerNotInitialized; after shutdown even a second
  // shutdown is refused.
  if (method == "initialize" && initialized_)
    return reply_error(*id, kInvalidRequest, "the server is initialized already");
  if (!initialized_ && method != "initialize")
    return reply_error(*id, kServerNotInitialized, "the server is not initialized yet");
  if (shutdown_) return reply_error(*id, kInvalidRequest, "the server is shutting down");
  try {
    // answer finishes before reply sends anything, so a throw halfway leaves the error as the only
    // response.
    reply(*id, answer(method, params));
  } catch (const UnknownMethod&) {
    reply_error(*id, kMethodNotFound, "unknown method " + method);
  } catch (const json::exception& error) {
    reply_error(*id, kInvalidParams, std::string("the parameters do not fit: ") + error.what());
  } catch (const std::bad_alloc&) {
    reply_error(*id, kInternalError, "out of memory");
  }
}

json LspServer::answer(const std::string& method, const json& params) {
  if (method == "initialize") {
    initialized_ = true;
    return {{"capabilities", capabilities()}, {"serverInfo", {{"name", "mirdlek-kb"}}}};
  }
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  // A name added here needs a branch below: the last return takes whatever no test caught, which
  // is textDocument/codeAction.
  static const char* const kDocumentMethods[] = {
      "textDocument/hover",          "textDocument/definition", "textDocument/references",
      "textDocument/documentSymbol", "textDocument/codeLens",   "textDocument/completion",
      "textDocument/codeAction"};
  // Tested before the parameters are read, so an unknown method is reported as such even when it
  // has no textDocument.
  if (std::find(std::begin(kDocumentMethods), std::end(kDocumentMethods), method) ==
      std::end(kDocumentMethods))
    throw UnknownMethod{};
  Document* document = document_for(params);
  if (!document) return nullptr;
  // Nothing is kept between requests: each one indexes and loads the document's current bytes
  // again. The index holds a view of the text, so the text must stay unchanged while it is in use.
  LineIndex lines(document->text);
  LoadedKb loaded = load_kb_bytes(document->text, hour_);
  lsp::DocumentView view{uri_of(params), document->text, lines, loaded, hour_, common_words_};
  if (method == "textDocument/hover")
    return lsp::hover(view, lsp::position_from_json(params.at("position")));
  if (method == "textDocument/definition")
    return lsp::definition(view, lsp::position_from_json(params.at("position")));
  if (method == "textDocument/references") {
    bool declaration =
        params.contains("context") && params.at("context").value("includeDeclaration", false);
    return lsp::references(view, lsp::position_from_json(params.at("position")), declaration);
  }
  if (method == "textDocument/documentSymbol") return lsp::document_symbols(view);
  if (method == "textDocument/codeLens") return lsp::code_lenses(view);
  if (method == "textDocument/completion")
    return lsp::completion(view, lsp::position_from_json(params.at("position")));
  return lsp::code_actions(view, lsp::range_from_json(params.at("range")));
}

void LspServer::notice(const std::string& method, const json& params) {
  // Taken in any state, even before initialize; the other notices are dropped until then and again
  // after shutdown.
  if (method == "exit") {
    exit_requested_ = true;
    return;
  }
  if (!initialized_ || shutdown_) return;
  if (method == "textDocument/didOpen") {
    const json& text_document = params.at("textDocument");
    Document& document = documents_[text_document.at("uri").get<std::string>()];
    document.text = bytes_from_editor(text_document.at("text").get_ref<const std::string&>());
    document.version = text_document.value("version", 0);
    document.changed = true;
  } else if (method == "textDocument/didChange") {
    std::vector<TextChange> changes = changes_of(params);
    auto found = documents_.find(uri_of(params));
    if (found == documents_.end()) return;
    Document& document = found->second;
    apply_changes(document.text, changes);
    // Without a version in the message the last one counts up, say from 4 to 5.
    document.version = params.at("textDocument").value("version", document.version + 1);
    document.changed = true;
  } else if (method == "textDocument/didClose") {
    std::string uri = uri_of(params);
    if (documents_.erase(uri) == 0) return;
    // The empty list takes away diagnostics sent earlier; the document is gone from the map, so
    // publish would not replace them.
    send_({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
  }
}

// The pointer goes into the map's own node and holds until that document is erased; opening others
// does not move it.
LspServer::Document* LspServer::document_for(const json& params) {
  auto found = documents_.find(uri_of(params));
  return found == documents_.end() ? nullptr : &found->second;
}

void LspServer::reply(const json& id, json result) {
  send_({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void LspServer::reply_error(const json& id, int code, const std::string& message) {
  send_({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

bool LspServer::diagnostics_due() const {
  for (const auto& [uri, document] : documents_)
    if (document.changed) return true;
  return false;
}

void LspServer::publish_diagnostics() {
  for (auto& [uri, document] : documents_)
    if (document.changed) publish(uri, document);
}

void LspServer::publish(const std::string& uri, Document& document) {
  document.changed = false;
  LineIndex lines(document.text);
  LoadedKb loaded = load_kb_bytes(document.text, hour_);
  lsp::DocumentView view{uri, document.text, lines, loaded, hour_, common_words_};
  send_({{"jsonrpc", "2.0"},
         {"method", "textDocument/publishDiagnostics"},
         {"params",
          {{"uri", uri},
           {"version", document.version},
           {"diagnostics", lsp::diagnostics(view, check_kb(loaded, common_words_))}}}});
}

size_t LspServer::document_bytes() const {
  size_t bytes = 0;
  // Capacity, not size, so room reserved but unused counts as well.
  for (const auto& [uri, document] : documents_) bytes += document.text.capacity() + uri.capacity();
  return bytes;
}

int run_lsp_server(int in_fd, int out_fd, int hour) {
  // A client that goes away mid-answer ends the server through a failed
  // write, not through a signal.
  signal(SIGPIPE, SIG_IGN);
  bool write_failed = false;
  LspServer server(hour, [&](const json& message) {
    // After one failed write nothing more is written, and the loop ends at its next test.
    if (write_failed) return;
    // dump would throw on a string that is not valid UTF-8; replace puts U+FFFD there instead.
    std::string content = message.dump(-1, ' ', false, json::error_handler_t::replace);
    write_failed = !write_all(out_fd, frame_message(content));
  });
  FdSource source(in_fd);
  MessageReader reader(source);
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> due_since;
  while (!server.exit_requested() && !write_failed) {
    if (server.diagnostics_due()) {
      // Later changes do not push this time back: with one every 2 ms the input never stays quiet
      // for 5, and publishing still comes once 250 have passed.
      if (!due_since) due_since = Clock::now();
      bool waited_long = Clock::now() - *due_since >= kDiagnosticsLongestWait;
      // has_buffered is asked before the poll because bytes the reader already took from in_fd are
      // invisible to poll, which would call the input quiet.
      if (waited_long || (!reader.has_buffered() && !input_within(in_fd, kDiagnosticsQuiet))) {
        server.publish_diagnostics();
        // Checking takes several times the file's size for a moment; a
        // server that lives as long as the editor gives it back.
        malloc_trim(0);
        due_since.reset();
        // Back to the loop's test, so that a write that failed while publishing ends the server
        // before it waits for another message.
        continue;
      }
    }
    FramedMessage message = reader.next();
    switch (message.kind) {
      case FramedMessage::Kind::Content:
        server.handle(message.content);
        break;
      case FramedMessage::Kind::Oversized:
        server.refuse(message.problem);
        break;
      case FramedMessage::Kind::Malformed:
        server.refuse(message.problem);
        std::cerr << "mirdlek-kb lsp: " << message.problem << "; the input is out of step\n";
        // Status 1 even after a shutdown, unlike the other ways out, which use exit_status().
        return 1;
      case FramedMessage::Kind::End:
        if (!message.problem.empty()) std::cerr << "mirdlek-kb lsp: " << message.problem << "\n";
        return server.exit_status();
    }
  }
  return server.exit_status();
}

}  // namespace mirdlek
