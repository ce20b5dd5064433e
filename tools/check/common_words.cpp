#include "check/common_words.h"

#include <algorithm>
#include <cstdio>

#include "console/ascii.h"

namespace mirdlek {

namespace {

// The lists and their rank come from the build (cmake/common_words.cmake),
// which also ships them with the web page's checker; the web page has no
// system files and hands its copy to add_list.
#ifndef MIRDLEK_COMMON_WORD_FILES
#define MIRDLEK_COMMON_WORD_FILES ""
#endif
#ifndef MIRDLEK_COMMON_WORD_RANK
#define MIRDLEK_COMMON_WORD_RANK 0
#endif
constexpr std::string_view kListPaths = MIRDLEK_COMMON_WORD_FILES;  // separated by ':'
constexpr int kListRank = MIRDLEK_COMMON_WORD_RANK;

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
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view word = lines.substr(0, end);
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    if (!word.empty() && word.back() == '\r') word.remove_suffix(1);
    if (is_plain_word(word)) words_.push_back({in_capitals(word), rank});
  }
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
}

const CommonWords& CommonWords::system() {
  static const CommonWords words = [] {
    CommonWords scowl;
    for (std::string_view paths = kListPaths; !paths.empty();) {
      size_t end = std::min(paths.find(':'), paths.size());
      scowl.add_list(file_text(std::string(paths.substr(0, end))), kListRank);
      paths.remove_prefix(std::min(end + 1, paths.size()));
    }
    return scowl;
  }();
  return words;
}

}  // namespace mirdlek
