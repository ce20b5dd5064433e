// `mirdlek-kb log` on arbitrary bytes: the log reader, then the report that
// replays each run on a small knowledge base of the fuzzer's own. Nothing
// may crash or hang; a log is read to its end or refused with one
// LogFormatError on a line of it; the entries come in file order, hold
// nothing but the log's own bytes, in order, and no more than the reader
// takes; the report's JSON parses, and its text and sample lines, which go
// to a terminal, hold no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "log_reader.h"
#include "log_report.h"

namespace {

using mirdlek::fuzz::check;
using mirdlek::fuzz::check_shown;
using mirdlek::fuzz::kKnowledgeBase;
using mirdlek::fuzz::lines_in;

// The entries as read: each in order, within the reader's bound, and each
// the bytes of the log that follow the ones before it.
void check_entries(std::string_view log) {
  std::istringstream in{std::string(log)};
  mirdlek::LogReader reader(in);
  size_t at = 0;
  int last_line = 0;
  try {
    while (std::optional<mirdlek::LogEntry> entry = reader.next()) {
      check(entry->line >= last_line && entry->line >= 1);
      last_line = entry->line;
      check(entry->bytes.size() <= mirdlek::LogReader::kLongestEntry);
      size_t found = log.find(entry->bytes, at);
      check(found != std::string_view::npos);
      at = found + entry->bytes.size();
    }
  } catch (const mirdlek::LogFormatError& error) {
    check(error.line() >= 1 && error.line() <= lines_in(log) + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view log(reinterpret_cast<const char*>(data), size);
  check_entries(log);
  mirdlek::LogReport report("mirdlek.dat", kKnowledgeBase);
  std::istringstream in{std::string(log)};
  try {
    report.read_log(in, "mirdlek.log");
  } catch (const mirdlek::LogFormatError&) {
    return 0;
  }
  check(!nlohmann::json::parse(report.json(), nullptr, false).is_discarded());
  check_shown(report.text());
  check_shown(report.samples());
  return 0;
}
