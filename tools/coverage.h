// Coverage: which parts of a knowledge base the sample questions and the
// conversation tests reach, asked of the engine itself, and which none of
// them reaches. A part is:
//   - a topic (chosen at all),
//   - each of its responses (given),
//   - each context link: a follow-up topic chosen right after a reply its
//     context fits, one link for each such reply,
//   - each no-match reply (given),
//   - each alias, when another phrase of its topic is reached and it is
//     not: a sample written for the alias may pass through the keyword
//     while the alias itself holds a slip.
// A sample question is asked on its own, so it reaches its topic, the
// phrase that chose it and the topic's first response; the tests run whole
// conversations.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "conversation_tests.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

class Coverage {
 public:
  explicit Coverage(const LoadedKb& loaded);

  void add_sample_questions();
  void add_tests(const ConversationTests& tests, LocalTime start);

  struct Part {
    int line = 0;
    std::string what;  // for a person
  };
  struct Count {
    int reached = 0;
    int all = 0;
  };
  struct Summary {
    Count topics, responses, links, nomatches, aliases;
  };
  Summary summary() const;
  // What none of them reaches, in file order.
  std::vector<Part> unreached() const;
  // For the topic's keyword line: what of it nothing reaches, in a few
  // words; empty when all of it is reached. `by` names what was asked;
  // without tests, later responses are left out: a sample alone never
  // reaches them.
  std::string topic_hint(int topic, std::string_view by = "sample or test",
                         bool later_responses = true) const;

  // The report: the counts, then a FILE:LINE: line for each part not reached.
  std::string report(std::string_view file_name, std::string_view by) const;

 private:
  void reach_turn(const TurnRecord& turn);
  std::vector<std::pair<int, std::string>> links_of(int topic) const;  // (source line, name)

  const LoadedKb& loaded_;
  std::set<int> topics_;
  std::set<std::pair<int, int>> responses_;  // (topic, slot)
  std::set<std::pair<int, int>> phrases_;    // (topic, phrase number)
  std::set<int> nomatches_;
  std::set<std::pair<std::string, int>> links_;  // (the template before, the follow-up)
};

}  // namespace mirdlek
