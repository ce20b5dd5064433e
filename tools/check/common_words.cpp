#include "check/common_words.h"

#include <algorithm>
#include <cstdio>

#include "console/ascii.h"

namespace mirdlek {

namespace {

// Where SCOWL's lists are, their sizes and their names come from the build
// (cmake/common_words.cmake), which also ships them with the web page's
// checker. The browser edition has no system files to read: the page hands
// its copy to add_list.
#if defined(MIRDLEK_SCOWL_FOLDER) && !defined(__EMSCRIPTEN__)
constexpr bool kSystemFiles = true;
constexpr const char* kScowlFolder = MIRDLEK_SCOWL_FOLDER;
constexpr int kScowlSizes[] = {MIRDLEK_SCOWL_SIZES};
constexpr const char* kScowlLists[] = {MIRDLEK_SCOWL_LISTS};
static_assert(kScowlSizes[0] == kCommonestRank, "the first size is the commonest words");
#else
constexpr bool kSystemFiles = false;
constexpr const char* kScowlFolder = "";
constexpr int kScowlSizes[] = {kCommonestRank};
constexpr const char* kScowlLists[] = {""};
#endif

bool is_plain_word(std::string_view word) {
  return !word.empty() &&
         std::all_of(word.begin(), word.end(), is_small_letter);
}

// The whole file, or nothing when it cannot be read. (C's streams: the
// browser edition has no room for C++'s.)
std::string file_text(const std::string& path) {
  std::string text;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return text;
  char chunk[16384];
  for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
  std::fclose(file);
  return text;
}

}  // namespace

void CommonWords::add_list(std::string_view lines, int rank) {
  append(lines, rank);
  settle();
}

void CommonWords::append(std::string_view lines, int rank) {
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view word = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (!word.empty() && word.back() == '\r') word.remove_suffix(1);
    if (is_plain_word(word)) words_.push_back({in_capitals(word), rank});
  }
}

void CommonWords::settle() {
  // Each word once, at the commonest of its ranks.
  std::sort(words_.begin(), words_.end(), [](const CommonWord& a, const CommonWord& b) {
    return a.text != b.text ? a.text < b.text : a.rank < b.rank;
  });
  words_.erase(
      std::unique(words_.begin(), words_.end(),
                  [](const CommonWord& a, const CommonWord& b) { return a.text == b.text; }),
      words_.end());
  // The commonest first; among equals, the shorter, which are the commoner.
  std::sort(words_.begin(), words_.end(), [](const CommonWord& a, const CommonWord& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
    return a.text < b.text;
  });
  by_text_.resize(words_.size());
  for (size_t i = 0; i < by_text_.size(); ++i) by_text_[i] = i;
  std::sort(by_text_.begin(), by_text_.end(),
            [this](size_t a, size_t b) { return words_[a].text < words_[b].text; });
}

std::optional<int> CommonWords::rank_of(std::string_view word) const {
  auto at = std::lower_bound(by_text_.begin(), by_text_.end(), word,
                             [this](size_t i, std::string_view w) { return words_[i].text < w; });
  if (at == by_text_.end() || words_[*at].text != word) return std::nullopt;
  return words_[*at].rank;
}

const CommonWords& CommonWords::system() {
  static const CommonWords words = [] {
    CommonWords scowl;
    if (!kSystemFiles) return scowl;
    for (int size : kScowlSizes)
      for (const char* list : kScowlLists)
        scowl.append(file_text(std::string(kScowlFolder) + list + std::to_string(size)), size);
    scowl.settle();
    return scowl;
  }();
  return words;
}

}  // namespace mirdlek
