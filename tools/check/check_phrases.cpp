#include "check/check_phrases.h"

#include <algorithm>

#include "check/check_support.h"
#include "console/ascii.h"
#include "conversation/progress.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "knowledge/loader.h"

namespace mirdlek {

namespace {

// A character that a normalised, upper-cased question can hold.
bool can_stand_in_question(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\'' || c == '\\' ||
         c == '/' || c == '-';
}

void check_unfindable(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.topic < 0 || line.topic >= loaded.kb.topic_count) continue;
    const Topic& topic = loaded.kb.topics[line.topic];
    const Slot* phrase = nullptr;
    std::string what;
    if (line.role == LineRole::Keyword) {
      phrase = &topic.keyword;
      what = "keyword";
    } else if (line.role == LineRole::Alias && line.slot >= 0 && line.slot < kAliasCapacity) {
      phrase = &topic.aliases[line.slot];
      what = "alias";
    }
    if (!phrase || !*phrase) continue;
    if (auto reason = never_found(**phrase))
      error(out, line.line_number, what + " " + quoted(**phrase) + " " + reason->message,
            reason->hint);
  }
}

// The raw phrase of a keyword or alias line, before the quote rule.
std::string_view written_phrase(const KbLine& line) {
  std::string_view text = line.text;
  if (line.role == LineRole::Alias) text.remove_prefix(std::min<size_t>(text.size(), 8));
  return text;
}

// "keyword" or "alias", for a keyword or alias line.
std::string phrase_word(const KbLine& line) {
  return line.role == LineRole::Keyword ? "keyword" : "alias";
}

// The quote rule keeps leading quotes out and ends the phrase at the next
// quote; whatever stands after that quote is silently dropped.
void check_dropped_after_quote(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Keyword && line.role != LineRole::Alias) continue;
    std::string_view written = written_phrase(line);
    size_t start = written.find_first_not_of('"');
    size_t close = start == std::string_view::npos ? start : written.find('"', start);
    if (close == std::string_view::npos) continue;
    std::string_view dropped = written.substr(close + 1);
    if (dropped.find_first_not_of("\" \t") == std::string_view::npos) continue;
    std::string kept(written.substr(start, close - start));
    warning(out, line.line_number,
            phrase_word(line) + " line " + quoted(line.text) + " keeps only " + quoted(kept) +
                "; " + quoted(dropped) + " after the quote is dropped",
            "a phrase ends at its first quote after the leading ones; put the whole phrase "
            "between one pair of quotes");
  }
}

// A phrase as it is written between quotes on a keyword or alias line.
std::string quoted_phrase(std::string_view phrase) {
  return "\"" + escape_text(phrase) + "\"";
}

// Blanks at the ends of a phrase decide whether it matches whole words
// only, yet written without quotes they cannot be seen. Unquoted, they are
// kept; after the closing quote, they are dropped. A tab is no blank: a
// phrase that holds one is never found, and is told so on its own.
void check_unquoted_blanks(const LoadedKb& loaded, Findings& out) {
  for (const KbLine& line : loaded.lines) {
    if (line.role != LineRole::Keyword && line.role != LineRole::Alias) continue;
    std::string_view written = written_phrase(line);
    if (written.empty()) continue;
    std::string_view kept = unquoted(written);
    std::string what = phrase_word(line) + " line " + quoted(line.text);
    if (written.find('"') == std::string_view::npos) {
      bool leading = written.front() == ' ', trailing = written.back() == ' ';
      if (!leading && !trailing) continue;
      std::string where = leading && trailing ? "begins and ends" : leading ? "begins" : "ends";
      std::string effect = leading ? "; it is kept, so the phrase is never found at the very start "
                                     "of a question"
                                   : "; it is kept, so the phrase is found only before a blank";
      warning(out, line.line_number,
              what + " " + where + " with a blank written without quotes" + effect,
              "if the blank is meant, write it between quotes: " +
                  std::string(line.role == LineRole::Alias ? "*ALIAS* " : "") +
                  quoted_phrase(kept) + "; otherwise remove it");
      continue;
    }
    if (written.front() != '"') continue;  // a quote later on: the phrase ends at it
    size_t close = written.find('"', written.find_first_not_of('"'));
    if (close == std::string_view::npos) continue;
    std::string_view after = written.substr(close + 1);
    if (after.empty() || after.find_first_not_of(" \t\"") != std::string_view::npos) continue;
    if (after.find_first_of(" \t") == std::string_view::npos) continue;
    bool blank = after.find(' ') != std::string_view::npos;
    warning(out, line.line_number,
            what + " has " + (blank ? "a blank" : "a tab") +
                " after its closing quote, which is dropped: the phrase is " + quoted(kept),
            blank ? "if the blank is meant, put it inside the quotes" : "remove the tab");
  }
}

}  // namespace

std::optional<Unfindable> never_found(std::string_view phrase) {
  if (has_small_letter(phrase))
    return Unfindable{"holds small letters and is never found",
                      "questions are matched in capitals; write " + quoted(in_capitals(phrase))};
  if (phrase.size() > static_cast<size_t>(kQuestionLimit) + 1)
    return Unfindable{"is " + std::to_string(phrase.size()) + " characters long and is never found",
                      "a question holds at most " + std::to_string(kQuestionLimit + 1)};
  auto odd = std::find_if_not(phrase.begin(), phrase.end(), can_stand_in_question);
  if (odd != phrase.end() && *odd == '\t')
    return Unfindable{"holds a tab, which no question holds, and is never found",
                      "remove the tab; a blank, where one is meant, goes between quotes"};
  if (odd != phrase.end())
    return Unfindable{"holds " + quoted(std::string_view(&*odd, 1)) +
                          ", which no question holds once normalised, and is never found",
                      "keep to capitals, digits, blanks and the marks ' \\ / -"};
  if (phrase.find("  ") != std::string_view::npos)
    return Unfindable{"holds two blanks in a row and is never found",
                      "normalisation leaves one blank between words"};
  return std::nullopt;
}

std::vector<NumberedPhrase> findable_numbered(const Topic& topic) {
  std::vector<NumberedPhrase> phrases;
  for (int number = kKeywordPhrase; number < kAliasCapacity; ++number) {
    const Slot& phrase = phrase_slot(topic, number);
    if (phrase && !never_found(*phrase)) phrases.push_back({number, *phrase});
  }
  return phrases;
}

std::vector<std::string_view> findable_phrases(const Topic& topic) {
  std::vector<std::string_view> phrases;
  for (const NumberedPhrase& phrase : findable_numbered(topic)) phrases.push_back(phrase.text);
  return phrases;
}

std::string phrase_kind(int number) {
  return number == kKeywordPhrase ? "keyword" : "alias";
}

std::vector<Diagnostic> phrase_findings(const LoadedKb& loaded) {
  Findings out;
  check_unfindable(loaded, out);
  check_dropped_after_quote(loaded, out);
  check_unquoted_blanks(loaded, out);
  return out;
}

}  // namespace mirdlek
