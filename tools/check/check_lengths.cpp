#include "check/check_lengths.h"

#include <algorithm>
#include <string>

#include "check/check_phrases.h"
#include "check/check_support.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "kb/kb_navigation.h"
#include "knowledge/tokens.h"
#include "reply/expand.h"

namespace mirdlek {

namespace {

constexpr size_t kReplyRoom = kReplyCapacity - 1;
// The longest question: what the line editor takes, and the blank the
// question cycle appends.
constexpr size_t kLongestQuestion = kQuestionLimit + 1;

// The length of the reply before the cut, as the real expansion makes it.
size_t full_length(std::string_view text, std::string question, std::string phrase,
                   std::string_view previous_reply) {
  return expand_for_check(text, std::move(question), std::move(phrase), previous_reply).full_length;
}

// A question in which the phrase, as typed, is found at the start, padded
// with one long word to the longest question, or as short as it can be.
std::string question_with(std::string_view typed, bool longest) {
  std::string question(typed);
  if (!longest) return question.empty() || question.back() != ' ' ? question + " " : question;
  if (question.size() + 1 < kLongestQuestion)
    question.append(kLongestQuestion - 1 - question.size(), 'x');
  return question.substr(0, kLongestQuestion - 1) + " ";
}

struct Bounds {
  size_t least = 0;
  size_t most = 0;
};

// The shortest and the longest the reply can be, over the phrases that may
// have chosen it: each phrase once in the shortest question that holds it
// after an empty reply, once in the longest after the longest reply.
Bounds bounds(std::string_view text, const std::vector<std::string>& phrases,
              std::string_view longest_reply) {
  Bounds found{SIZE_MAX, 0};
  for (const std::string& phrase : phrases) {
    found.least =
        std::min(found.least, full_length(text, question_with(phrase, false), phrase, ""));
    found.most =
        std::max(found.most, full_length(text, question_with(phrase, true), phrase, longest_reply));
  }
  return found;
}

std::vector<std::string> typed_phrases(const Topic& topic) {
  std::vector<std::string> phrases;
  for (std::string_view phrase : findable_phrases(topic))
    phrases.push_back(in_small_letters(phrase));
  if (phrases.empty()) phrases.push_back("");
  return phrases;
}

// The phrase of the last match stays for a no-match reply: none yet, or
// the longest of the file.
std::vector<std::string> any_phrase(const KnowledgeBase& kb) {
  std::string longest;
  for (int t = 0; t < kb.topic_count; ++t)
    for (std::string_view phrase : findable_phrases(kb.topics[t]))
      if (phrase.size() > longest.size()) longest = in_small_letters(phrase);
  return {"", longest};
}

// The longest text a previous reply can have: the longest template, cut
// as every reply is.
std::string longest_reply(const LoadedKb& loaded) {
  size_t longest = std::max(kNothingLeftReply.size(), kThankYouReply.size());
  for (const KbLine& line : loaded.lines)
    if (const std::string* text = reply_template(loaded, line))
      longest = std::max(longest, text->size());
  return std::string(std::min(longest, kReplyRoom), 'y');
}

}  // namespace

std::vector<Diagnostic> length_findings(const LoadedKb& loaded) {
  Findings out;
  std::string previous = longest_reply(loaded);
  std::vector<std::string> after_any_match = any_phrase(loaded.kb);
  for (const KbLine& line : loaded.lines) {
    const std::string* text = reply_template(loaded, line);
    if (!text) continue;
    // Without a reply token the text is given as it stands.
    bool has_token = std::any_of(kTokens.begin(), kTokens.end(), [&](const TokenInfo& token) {
      return token.phase == TokenPhase::Reply && text->find(token.text) != std::string::npos;
    });
    if (!has_token && text->size() <= kReplyRoom) continue;
    Bounds length;
    if (line.role == LineRole::Greeting) {
      // Given before any question: nothing for the tokens to take in.
      size_t only = full_length(*text, "", "", "");
      length = {only, only};
    } else if (line.role == LineRole::NoMatch) {
      length = bounds(*text, after_any_match, previous);
    } else {
      length = bounds(*text, typed_phrases(loaded.kb.topics[line.topic]), previous);
    }
    std::string what = counted_place(loaded, line);
    if (length.least > kReplyRoom)
      error(out, line.line_number,
            what + " is at least " + std::to_string(length.least) +
                " characters long once its tokens are filled in, and is always cut at " +
                std::to_string(kReplyRoom),
            "a reply holds " + std::to_string(kReplyRoom) + " characters; shorten it or split it");
    else if (length.most > kReplyRoom)
      warning(out, line.line_number,
              what + " can grow to " + std::to_string(length.most) +
                  " characters once its tokens are filled in, and is then cut at " +
                  std::to_string(kReplyRoom),
              "a reply holds " + std::to_string(kReplyRoom) +
                  " characters; leave room for what its tokens insert");
  }
  return out;
}

}  // namespace mirdlek
