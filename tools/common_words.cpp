/*
 * Builds a table of common words in capitals, each with a rank, from lists of one word a line. The
 * system table is filled on first use from the SCOWL files, whose size number serves as the rank.
 * Lists may overlap: a word already held is not added again but keeps the lower of its ranks.
 */
#include "common_words.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace mirdlek {

namespace {

constexpr const char* kScowlFolder = "/usr/share/dict/scowl/";
// SCOWL's sizes up to the words of a small dictionary: 10 is the words every
// speaker uses, 35 those most people know. Rarer words are no evidence.
constexpr int kScowlSizes[] = {10};
constexpr const char* kScowlLists[] = {"english-words.", "american-words."};

bool is_plain_word(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Right only for letters a to z, so the caller must have passed the word through is_plain_word
// first.
std::string in_capitals(std::string_view word) {
  std::string capitals(word);
  for (char& c : capitals) c = static_cast<char>(c - 'a' + 'A');
  return capitals;
}

// The whole file, or nothing when it cannot be read.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so a list that is not installed adds no
  // words.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void CommonWords::add_list(std::string_view lines, int rank) {
  // The keys are views into the strings of `words_`, which must therefore not grow while `held` is
  // in use. That is why new words gather in `added` and are appended last.
  std::unordered_map<std::string_view, size_t> held;
  for (size_t i = 0; i < words_.size(); ++i) held.emplace(words_[i].text, i);
  std::vector<CommonWord> added;
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view word = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (!word.empty() && word.back() == '\r') word.remove_suffix(1);
    if (!is_plain_word(word)) continue;
    std::string capitals = in_capitals(word);
    auto known = held.find(capitals);
    if (known != held.end()) {
      int& kept = words_[known->second].rank;
      kept = std::min(kept, rank);
      continue;
    }
    added.push_back({std::move(capitals), rank});
  }
  std::sort(added.begin(), added.end(),
            [](const CommonWord& a, const CommonWord& b) { return a.text < b.text; });
  // Only neighbours are compared, hence the sort before it. The entries dropped carry the same
  // rank as the one kept, since a call has one rank.
  added.erase(std::unique(added.begin(), added.end(),
                          [](const CommonWord& a, const CommonWord& b) { return a.text == b.text; }),
              added.end());
  words_.insert(words_.end(), std::make_move_iterator(added.begin()),
                std::make_move_iterator(added.end()));
}

const CommonWords& CommonWords::system() {
  static const CommonWords words = [] {
    CommonWords scowl;
    for (int size : kScowlSizes)
      for (const char* list : kScowlLists)
        scowl.add_list(file_text(std::string(kScowlFolder) + list + std::to_string(size)), size);
    return scowl;
  }();
  return words;
}

}  // namespace mirdlek
