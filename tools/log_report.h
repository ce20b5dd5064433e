// `mirdlek-kb log`: what real conversations asked, read from mirdlek.log.
// Each run of a log is replayed through the program's own engine on the
// knowledge base as it is now, one conversation per run, question after
// question: where the engine's reply is the logged one, the engine says
// which topic, response or no-match reply gave it; where it is not, the
// logged reply is looked up among the file's texts (a log of an older
// version of the knowledge base), and the question is listed as answered
// differently now.
//
// The report holds one record per distinct question, never the logs.
#pragma once

#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/clock.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

// Where an entry stands: the log, its line, and the start of its run.
struct LogPlace {
  std::string file;
  int line = 0;
  Date date;
  ClockTime time;
};

// How a question was answered, as the log shows it or as the engine
// answers it now.
struct LogAnswer {
  enum class Kind {
    Response,     // a topic's response
    NothingLeft,  // a topic that had given every response: the fixed reply
    NoMatch,      // no topic: a no-match reply
    RanOut,       // no topic and no no-match reply left: the conversation ends
    Unknown,      // a reply that the knowledge base does not hold
    Ended,        // now: the conversation had already ended before it
  };
  Kind kind = Kind::Unknown;
  int topic = -1;  // Response, NothingLeft: the topic, when known
  int slot = -1;   // Response: the response slot; NoMatch: the no-match slot
  bool operator==(const LogAnswer&) const = default;
};

struct UnansweredQuestion {
  std::string question;  // as first logged, without the blank the cycle appends
  int count = 0;
  std::vector<LogPlace> places;  // the first few
  int hour = 0;                  // of the run it was first asked in
  int order = 0;                 // how many different ones were asked before it
};

struct RanOutRun {
  LogPlace header;
  std::vector<std::string> last_questions;  // oldest first
};

struct Difference {
  std::string question;
  LogAnswer logged, now;
  int count = 0;
  LogPlace first;
};

// One topic that comes near a question no topic answered, and how.
struct NearTopic {
  int topic = 0;
  int rank = 0;     // the lower the nearer
  std::string why;  // for a person
};

class LogReport {
 public:
  // `kb_bytes`: the knowledge base as it is now, loaded again at the hour of
  // each run so that its load-time tokens read as they did in that run.
  LogReport(std::string kb_file, std::string kb_bytes);
  ~LogReport();
  LogReport(LogReport&&) noexcept;
  LogReport& operator=(LogReport&&) noexcept;

  // Reads one log and adds it to the report. Throws LogFormatError.
  void read_log(std::istream& log, const std::string& name);

  // For a person; the unanswered questions as sample-question lines; JSON.
  std::string text() const;
  std::string samples() const;
  std::string json() const;

  // The places listed for one question; the rest are counted.
  static constexpr size_t kPlacesShown = 5;
  static constexpr size_t kRunsListed = 50;
  static constexpr size_t kLastQuestions = 3;

  struct KbAtHour;
  struct Totals {
    int logs = 0, runs = 0, questions = 0, cut_entries = 0, ran_out_runs = 0;
  };
  const Totals& totals() const { return totals_; }
  std::vector<UnansweredQuestion> unanswered_by_count() const;
  std::vector<NearTopic> nearest_topics(const UnansweredQuestion& question) const;

  // Used while a run is replayed.
  const KbAtHour& kb_at(int hour);
  void count_turn(const std::string& question, const LogPlace& place, const LogAnswer& logged,
                  const LogAnswer& now, bool same);
  void count_ran_out(const LogPlace& header, const std::vector<std::string>& last_questions);
  void count_cut_entry() { ++totals_.cut_entries; }
  void count_run() { ++totals_.runs; }

 private:
  const LoadedKb& base() const;
  std::string describe(const LogAnswer& answer) const;

  std::string kb_file_;
  std::string kb_bytes_;
  // Loaded when a run needs it, by the word *TIMEOFDAY* becomes at its hour:
  // the hour changes nothing else of what the loader makes of a file.
  std::map<std::string, std::unique_ptr<KbAtHour>, std::less<>> kbs_;
  Totals totals_;
  std::map<std::string, UnansweredQuestion> unanswered_;  // by the question in capitals
  std::vector<int> chosen_;                               // by topic: how often it answered
  std::map<int, int> nothing_left_;                       // by topic
  std::vector<RanOutRun> ran_out_;                        // the first few
  std::map<std::string, Difference> differences_;         // by question and both answers
  std::vector<std::string> logs_;
};

}  // namespace mirdlek
