// How the records of a loaded knowledge base lead to one another, for an
// editor: the outline of its blocks, which replies a topic's context fits,
// which topics a reply makes eligible, and which earlier topic answers a
// question made of one of a topic's phrases. Each answer comes from the
// program's own matcher.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kb/loaded_kb.h"

namespace mirdlek {

// One block of the file, from its first line to its last.
struct OutlineEntry {
  enum class Kind { Greetings, NoMatches, Topic };
  Kind kind = Kind::Topic;
  int topic = -1;      // Topic: its index (the cut-short record's included)
  int first_line = 0;  // file lines, 1-based
  int last_line = 0;
  int name_line = 0;  // the line that names it: the count, NOMATCH or the keyword
  int entries = 0;    // Greetings, NoMatches: the count the block announces
  bool operator==(const OutlineEntry&) const = default;
};

std::vector<OutlineEntry> outline(const LoadedKb& loaded);

// The lines read at a file line: one, or the pieces of an over-long line.
std::vector<const KbLine*> lines_at(const LoadedKb& loaded, int file_line);

// The text a greeting, no-match or response line gives as a reply, with its
// load-time tokens expanded; null for any other line, and for a line whose
// text is never given (past the count or the room, or a no-match reply that
// a later block replaced).
const std::string* reply_template(const LoadedKb& loaded, const KbLine& line);

// The greeting, no-match and response lines after whose reply the topic is
// eligible; none for a topic without a context, which is eligible after any.
std::vector<const KbLine*> replies_fitting(const LoadedKb& loaded, int topic);
// The topics with a context that the reply given from this line fits.
std::vector<int> topics_made_eligible(const LoadedKb& loaded, const KbLine& reply);
// The topics with a context that a reply of this template fits.
std::vector<int> topics_made_eligible(const KnowledgeBase& kb, std::string_view template_text);

// A phrase of a topic that an earlier topic answers first.
struct TakenPhrase {
  int phrase_line = 0;  // the keyword or alias line
  std::string phrase;   // as stored
  int taken_by = 0;     // the earlier topic
  bool operator==(const TakenPhrase&) const = default;
};

// For each phrase of the topic, the earlier topic that answers a question
// made of that phrase alone, asked right after a reply that fits the
// topic's context (the way check asks sample questions).
std::vector<TakenPhrase> phrases_taken_earlier(const LoadedKb& loaded, int topic);

// The line of each of the topic's phrases: the keyword, then the aliases in
// slot order, past the room included.
std::vector<const KbLine*> phrase_lines(const LoadedKb& loaded, int topic);

}  // namespace mirdlek
