// `mirdlek-kb lsp`: a language server for knowledge bases, speaking JSON-RPC
// on standard input and output with Content-Length framing. It keeps the
// open documents' bytes and answers from them with the loader, the checker
// and the matcher; diagnostics follow every change once the input has gone
// quiet, so a burst of changes is checked once.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "check/common_words.h"
#include "lsp/lsp_message.h"

namespace mirdlek {

// How long the input must stay quiet after a change before its diagnostics
// are made, and how long a stream of changes may put them off at most.
constexpr std::chrono::milliseconds kDiagnosticsQuiet{5};
constexpr std::chrono::milliseconds kDiagnosticsLongestWait{250};

class LspServer {
 public:
  using Send = std::function<void(const nlohmann::json&)>;

  // `hour`: the start-up hour for the load-time tokens. `send` takes every
  // message the server writes.
  // `common_words`: the checker's evidence of phrases found inside words.
  // `limits`: what a message may hold.
  LspServer(int hour, Send send, const CommonWords& common_words = CommonWords::system(),
            MessageLimits limits = {});

  // One message's content, as framed on the wire.
  void handle(std::string_view content);
  // A message whose content could not be taken: answered with a parse error.
  void refuse(std::string_view problem);
  // Whether a document has changed since its diagnostics were sent.
  bool diagnostics_due() const;
  // Sends the diagnostics of every changed document.
  void publish_diagnostics();

  bool exit_requested() const { return exit_requested_; }
  // 0 when the client asked for a shutdown before leaving, 1 otherwise.
  int exit_status() const { return shutdown_ ? 0 : 1; }

  // The bytes the open documents hold, for the memory figures.
  size_t document_bytes() const;

 private:
  struct Document {
    std::string text;  // bytes, one per code page 437 character
    int version = 0;
    bool changed = true;
  };

  void dispatch(const std::string& method, const nlohmann::json& params, const nlohmann::json* id);
  nlohmann::json answer(const std::string& method, const nlohmann::json& params);
  void notice(const std::string& method, const nlohmann::json& params);
  void reply(const nlohmann::json& id, nlohmann::json result);
  void reply_error(const nlohmann::json& id, int code, const std::string& message);
  void publish(const std::string& uri, Document& document);
  Document* document_for(const nlohmann::json& params);

  int hour_;
  const CommonWords& common_words_;
  MessageLimits limits_;
  Send send_;
  std::map<std::string, Document> documents_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exit_requested_ = false;
};

// Serves the protocol on two file descriptors until the client asks the
// server to exit or the input ends; gives the exit status.
int run_lsp_server(int in_fd, int out_fd, int hour);

}  // namespace mirdlek
