// English words a question may hold, each with how common it is: the
// evidence that a phrase without a blank after it is found inside longer
// words. The system's list is SCOWL's (Debian's scowl): its commonest words,
// evidence for a phrase anywhere in them, and its larger sizes up to a
// spelling dictionary's, evidence only for the phrases they begin with
// (GEAR in GEARBOX). Without it the list is empty, and only the knowledge
// base's own words are evidence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirdlek {

// The rank of the commonest words; a larger rank is a rarer word.
constexpr int kCommonestRank = 10;

struct CommonWord {
  std::string text;  // in capitals, as questions are matched
  int rank = 0;      // the smaller, the commoner
};

class CommonWords {
 public:
  CommonWords() = default;
  // Adds a list of one word a line at `rank`; a word already held keeps
  // the commoner rank. Words with capitals (names), bytes outside a to z
  // or apostrophes (possessives) are left out.
  void add_list(std::string_view lines, int rank);
  // The system's list, read once.
  static const CommonWords& system();

  // The commonest first: by rank, then the shorter, then alphabetically.
  const std::vector<CommonWord>& words() const { return words_; }
  // The rank of a word in capitals, or none when the list lacks it.
  std::optional<int> rank_of(std::string_view word) const;

 private:
  void append(std::string_view lines, int rank);  // words_ unsorted until settle()
  void settle();
  std::vector<CommonWord> words_;
  std::vector<size_t> by_text_;  // indexes into words_, alphabetically
};

}  // namespace mirdlek
