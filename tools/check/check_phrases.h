// check findings about trigger phrases one at a time: phrases no question
// can hold, and text that the quote rule drops.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kb/diagnostic.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

struct Unfindable {
  std::string message;  // completes "keyword X ..."
  std::string hint;
};

// Why a phrase can never occur in a question as matching sees it: upper
// case, normalised to words and single blanks, at most 71 characters.
std::optional<Unfindable> never_found(std::string_view phrase);
// One of a topic's phrases, with its number as the matcher counts them.
struct NumberedPhrase {
  int number;  // kKeywordPhrase, or the alias slot
  std::string_view text;
};
// The phrases of a topic that can occur in an upper-cased question, the
// keyword first, then the aliases in slot order.
std::vector<NumberedPhrase> findable_numbered(const Topic& topic);
std::vector<std::string_view> findable_phrases(const Topic& topic);
// "keyword" or "alias", by the phrase's number.
std::string phrase_kind(int number);

std::vector<Diagnostic> phrase_findings(const LoadedKb& loaded);

}  // namespace mirdlek
