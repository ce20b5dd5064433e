#include "check/check_shadowing.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string_view>

#include "check/check_contexts.h"
#include "check/check_phrases.h"
#include "check/check_support.h"
#include "console/ascii.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/pass_reason.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// Which of the replies that can precede a question each topic's context
// fits, asked of the program's own context rule. A topic without context
// fits them all.
class Eligibility {
 public:
  explicit Eligibility(const KnowledgeBase& kb) : kb_(kb), templates_(reply_templates(kb)) {}

  // Whether `earlier` is eligible after every reply after which `later` is.
  bool wherever(int earlier, int later) {
    const Slot& context = kb_.topics[earlier].context;
    if (!context) return true;
    const std::vector<bool>& fits_earlier = fits(earlier);
    const std::vector<bool>& fits_later = fits(later);
    for (size_t t = 0; t < templates_.size(); ++t)
      if (fits_later[t] && !fits_earlier[t]) return false;
    return true;
  }

 private:
  const std::vector<bool>& fits(int topic) {
    auto known = fits_.find(topic);
    if (known != fits_.end()) return known->second;
    std::vector<bool>& row = fits_[topic];
    for (std::string_view reply : templates_)
      row.push_back(context_fits(kb_.topics[topic].context, reply));
    return row;
  }

  const KnowledgeBase& kb_;
  std::vector<std::string_view> templates_;
  std::map<int, std::vector<bool>> fits_;
};

void check_unanswering_topics(const LoadedKb& loaded, Findings& out) {
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    if (topic_has_responses(loaded.kb, i)) continue;
    error(out, loaded.topics[i].keyword_line,
          "topic " + topic_name(loaded, i) + " has no response text and is never chosen",
          "after its count line it needs a response line that is neither empty nor a comment");
  }
}

// The first earlier topic with a response that is eligible wherever the
// later one is and finds one of its own phrases inside `phrase`: every
// question that holds the phrase holds that one too, and goes there.
std::optional<std::pair<int, PhraseFound>> taken_earlier(const LoadedKb& loaded,
                                                         const PhraseIndex& index,
                                                         Eligibility& eligible, int later,
                                                         std::string_view phrase) {
  const KnowledgeBase& kb = loaded.kb;
  // Only the topics with a phrase that occurs in this one can take it.
  for (int earlier : index.candidates(kb, phrase)) {
    if (earlier >= later) break;
    if (!topic_has_responses(kb, earlier)) continue;
    std::optional<PhraseFound> found = find_topic_phrase(kb.topics[earlier], phrase);
    if (!found || never_found(*phrase_slot(kb.topics[earlier], found->phrase))) continue;
    if (eligible.wherever(earlier, later)) return std::make_pair(earlier, *found);
  }
  return std::nullopt;
}

void check_shadowing(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  Eligibility eligible(kb);
  const PhraseIndex index(kb);
  for (int later = 0; later < kb.topic_count; ++later) {
    if (!topic_has_responses(kb, later)) continue;
    std::vector<NumberedPhrase> phrases = findable_numbered(kb.topics[later]);
    if (phrases.empty()) continue;
    std::vector<std::optional<std::pair<int, PhraseFound>>> taken;
    for (const NumberedPhrase& phrase : phrases)
      taken.push_back(taken_earlier(loaded, index, eligible, later, phrase.text));
    // One earlier topic that takes every phrase shadows the whole topic.
    bool all_taken = std::all_of(taken.begin(), taken.end(), [&](const auto& t) {
      return t && t->first == taken.front()->first;
    });
    if (all_taken) {
      auto [earlier, found] = *taken.front();
      error(out, loaded.topics[later].keyword_line,
            "topic " + topic_name(loaded, later) + " is never chosen: " +
                topic_at(loaded, earlier) + " comes first, is eligible wherever this one is, and " +
                phrase_ref(loaded, earlier, found.phrase) + " is found in each of its phrases, " +
                "as in " + marked(phrases.front().text, found),
            "move this topic above line " + std::to_string(loaded.topics[earlier].keyword_line) +
                ", or give it a phrase that the earlier one's do not cover");
      continue;
    }
    for (size_t i = 0; i < phrases.size(); ++i) {
      if (!taken[i]) continue;
      auto [earlier, found] = *taken[i];
      error(out, phrase_line(loaded, later, phrases[i].number),
            phrase_kind(phrases[i].number) + " " + quoted(phrases[i].text) + " of topic " +
                topic_name(loaded, later) + " never answers: " + topic_at(loaded, earlier) +
                " comes first, is eligible wherever this one is, and " +
                phrase_ref(loaded, earlier, found.phrase) +
                " is found in it: " + marked(phrases[i].text, found),
            "move this topic above line " + std::to_string(loaded.topics[earlier].keyword_line) +
                ", or drop the phrase");
    }
  }
}

constexpr std::string_view kNegation = "NOT ";

// Words that a NOT after them turns round: two words or more ("I DO",
// "IT IS"), none of them a negation already.
bool affirms(std::string_view words) {
  if (words.find(' ') == std::string_view::npos) return false;
  std::string padded = " " + std::string(words) + " ";
  for (std::string_view negation : {" NO ", " NOT ", " NEVER ", "N'T "})
    if (padded.find(negation) != std::string::npos) return false;
  return true;
}

// A phrase that ends a word takes the same words followed by NOT: "I DO "
// takes "i do not", which a later topic eligible at the same time was
// meant to answer.
void check_taken_negations(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  const PhraseIndex index(kb);
  for (int earlier = 0; earlier < kb.topic_count; ++earlier) {
    if (!topic_has_responses(kb, earlier)) continue;
    const Slot& context = kb.topics[earlier].context;
    for (const NumberedPhrase& phrase : findable_numbered(kb.topics[earlier])) {
      std::string_view words = trimmed(phrase.text);
      if (!affirms(words) || phrase.text.back() != ' ') continue;
      std::string question = std::string(words) + " " + std::string(kNegation);
      for (int later : index.candidates(kb, question)) {
        if (later <= earlier) continue;
        // Asked after a reply that lets both in.
        std::string after = context ? *context : kb.topics[later].context.value_or("");
        if (!context_fits(context, after) || why_passed_over(kb, later, after, question)) continue;
        std::optional<TopicChoice> chosen = choose_topic(kb, index, after, question, question);
        if (!chosen || chosen->topic != earlier) continue;
        // Meant for the later topic only if its phrase is found in the NOT.
        std::optional<PhraseFound> meant = find_topic_phrase(kb.topics[later], question);
        if (meant->position + meant->length <= words.size() + 1) continue;
        TopicChoice would{later, *meant, ""};
        std::string typed = in_small_letters(question);
        warning(
            out, phrase_line(loaded, earlier, phrase.number),
            phrase_kind(phrase.number) + " " + quoted(phrase.text) + " of topic " +
                topic_name(loaded, earlier) + " takes the negation " + quoted(typed) +
                ", meant for " + taken_by(loaded, would, typed),
            "put that topic first, or give it the phrase " + quoted(std::string(words) + " NOT"));
        break;
      }
    }
  }
}

// The words whose negation English writes as one word that begins with
// them: DO gives DON'T, IS ISN'T, CAN CANNOT and CAN'T. A phrase that ends
// with one of them, without a blank after it, is found in its negations.
constexpr std::string_view kNegatedInOneWord[] = {
    "DO",  "DOES",  "DID",    "IS",    "ARE",  "WAS",  "WERE",  "HAS", "HAVE",
    "HAD", "COULD", "SHOULD", "WOULD", "MUST", "NEED", "MIGHT", "CAN"};

std::vector<std::string> one_word_negations(std::string_view word) {
  if (std::find(std::begin(kNegatedInOneWord), std::end(kNegatedInOneWord), word) ==
      std::end(kNegatedInOneWord))
    return {};
  std::string w(word);
  if (word == "CAN") return {w + "NOT", w + "'T"};
  return {w + "N'T"};
}

bool holds_negation(std::string_view question) {
  std::string padded = " " + in_capitals(question) + " ";
  for (std::string_view negation : {" NO ", " NOT ", " NEVER ", "N'T ", "NNOT "})
    if (padded.find(negation) != std::string::npos) return true;
  return false;
}

// The later topic, eligible when `earlier` is, that a phrase found in the
// negation itself (NOT, N'T, NO) shows the question is meant for.
std::optional<TopicChoice> meant_for_later(const KnowledgeBase& kb, const PhraseIndex& index,
                                           int earlier, const std::string& question,
                                           size_t negation_at) {
  const Slot& context = kb.topics[earlier].context;
  for (int later : index.candidates(kb, question)) {
    if (later <= earlier) continue;
    std::string after = context ? *context : kb.topics[later].context.value_or("");
    if (!context_fits(context, after) || why_passed_over(kb, later, after, question)) continue;
    std::optional<PhraseFound> meant = find_topic_phrase(kb.topics[later], question);
    if (meant && meant->position + meant->length > negation_at)
      return TopicChoice{later, *meant, ""};
  }
  return std::nullopt;
}

// A phrase of two words or more that ends inside a word ("I CAN", "I DO")
// takes the negations written as one word ("i cannot", "i can't", "i
// don't"), which a later topic eligible at the same time answers (by NOT,
// N'T, NO): told unless the topic's own sample questions ask a negation,
// which shows it is meant to take them.
void check_one_word_negations(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  const PhraseIndex index(kb);
  for (int earlier = 0; earlier < kb.topic_count; ++earlier) {
    if (!topic_has_responses(kb, earlier)) continue;
    const Slot& context = kb.topics[earlier].context;
    std::string asked_after = context.value_or("");
    for (const NumberedPhrase& phrase : findable_numbered(kb.topics[earlier])) {
      std::string_view words = phrase.text;
      if (!affirms(trimmed(words)) || words.back() == ' ') continue;
      size_t last_word = words.rfind(' ') + 1;
      std::string_view word = words.substr(last_word);
      if (!std::all_of(word.begin(), word.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        continue;
      std::vector<std::string> taken;
      std::optional<TopicChoice> meant;
      std::string meant_in;  // the question the later topic's phrase was found in
      for (const std::string& negation : one_word_negations(word)) {
        std::string question =
            std::string(trimmed(words.substr(0, last_word))) + " " + negation + " ";
        if (words.front() == ' ') question = " " + question;
        std::optional<TopicChoice> chosen =
            choose_topic(kb, index, asked_after, question, question);
        if (!chosen || chosen->topic != earlier) continue;
        taken.push_back(in_small_letters(trimmed(question)));
        if (meant) continue;
        meant = meant_for_later(kb, index, earlier, question, words.size());
        if (meant) meant_in = in_small_letters(question);
      }
      if (taken.empty()) continue;
      bool own_negations = false;
      for_each_sample_question(loaded, [&](const SampleQuestion& q) {
        own_negations = own_negations || (q.topic == earlier && holds_negation(q.typed));
      });
      if (!meant || own_negations) continue;
      std::string questions;
      for (size_t i = 0; i < taken.size(); ++i)
        questions += std::string(i == 0                  ? ""
                                 : i + 1 == taken.size() ? " and "
                                                         : ", ") +
                     quoted(taken[i]);
      std::string what = phrase_kind(phrase.number) + " " + quoted(phrase.text) + " of topic " +
                         topic_name(loaded, earlier) + " takes the negation" +
                         (taken.size() > 1 ? "s " : " ") + questions;
      warning(out, phrase_line(loaded, earlier, phrase.number),
              what + ", meant for " + taken_by(loaded, *meant, meant_in) +
                  ", and none of its own sample questions asks a negation",
              "put that topic first, or write the phrase with a blank after it, " +
                  quoted(std::string(words) + " ") + ", so that it ends a word");
    }
  }
}

struct CatchAll {
  int topic;
  int phrase;  // its number
};

// The empty phrase is found in every question: the first topic without
// context that has it takes every question that reaches it.
std::optional<CatchAll> first_catch_all(const KnowledgeBase& kb) {
  for (int i = 0; i < kb.topic_count; ++i) {
    const Topic& topic = kb.topics[i];
    if (topic.context || !topic_has_responses(kb, i)) continue;
    for (const NumberedPhrase& phrase : findable_numbered(topic))
      if (phrase.text.empty()) return CatchAll{i, phrase.number};
  }
  return std::nullopt;
}

// With a catch-all, the no-match replies are never given; the topics after
// it are reported as never chosen.
void check_catch_all(const LoadedKb& loaded, Findings& out) {
  if (loaded.kb.nomatch_count <= 0) return;
  std::optional<CatchAll> catch_all = first_catch_all(loaded.kb);
  if (!catch_all) return;
  warning(out, phrase_line(loaded, catch_all->topic, catch_all->phrase),
          "topic " + topic_name(loaded, catch_all->topic) +
              " has the empty phrase, found in every question: it takes every question that "
              "reaches it, and no no-match reply is ever given",
          "give the phrase some text, or remove the line if it was not meant as a catch-all");
}

// Without a no-match reply, the first question that no topic takes ends
// the conversation at once.
void check_nomatch_replies(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    if (kb.nomatches[i]) return;
  if (first_catch_all(kb)) return;
  int line = 1;
  for (const KbLine& read : loaded.lines)
    if (read.role == LineRole::NoMatchCount || (line == 1 && read.role == LineRole::GreetingCount))
      line = read.line_number;
  warning(out, line,
          "there is no no-match reply: the first question that no topic takes ends the "
          "conversation",
          "add a NOMATCH line, a count and that many replies");
}

// No-match replies in a block this short are soon given: each is given
// once, and the first unmatched question after the last ends the run.
constexpr int kFewNoMatchReplies = 4;

std::string ordinal(int n) {
  int tens = n % 100;
  const char* suffix = tens >= 11 && tens <= 13 ? "th"
                       : n % 10 == 1            ? "st"
                       : n % 10 == 2            ? "nd"
                       : n % 10 == 3            ? "rd"
                                                : "th";
  return std::to_string(n) + suffix;
}

void check_few_nomatch_replies(const LoadedKb& loaded, Findings& out) {
  const KnowledgeBase& kb = loaded.kb;
  int given = 0;
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i)
    given += kb.nomatches[i].has_value();
  if (given == 0 || given >= kFewNoMatchReplies || first_catch_all(kb)) return;
  int line = 0;
  for (const KbLine& read : loaded.lines)
    if (read.role == LineRole::NoMatchCount) line = read.line_number;
  out.push_back(Diagnostic{line, Severity::Note,
                           "the no-match block gives " + std::to_string(given) +
                               (given == 1 ? " reply" : " replies") +
                               ", each once: the conversation ends at the " + ordinal(given + 1) +
                               " question that no topic takes",
                           "add no-match replies to let it go on longer"});
}

}  // namespace

std::vector<Diagnostic> unanswering_findings(const LoadedKb& loaded) {
  Findings out;
  check_unanswering_topics(loaded, out);
  check_nomatch_replies(loaded, out);
  return out;
}

std::vector<Diagnostic> shadowing_findings(const LoadedKb& loaded) {
  Findings out;
  check_shadowing(loaded, out);
  check_taken_negations(loaded, out);
  check_one_word_negations(loaded, out);
  check_catch_all(loaded, out);
  check_few_nomatch_replies(loaded, out);
  return out;
}

}  // namespace mirdlek
