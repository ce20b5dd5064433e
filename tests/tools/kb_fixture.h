// Helpers shared by the tools' tests: fixture files and knowledge bases
// written inline, one line per element.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "check/common_words.h"
#include "kb/loaded_kb.h"
#include "support/files.h"

namespace mirdlek::test_support {

inline std::string fixture_path(std::string_view relative) {
  return std::string(MIRDLEK_SOURCE_DIR) + "/tests/tools/fixtures/" + std::string(relative);
}

// The word list the tools' tests check with, fixtures/common_words.txt, so
// that what a test expects does not hang on the system's list.
constexpr int kLargerListRank = 50;

inline const CommonWords& fixture_words() {
  static const CommonWords words = [] {
    CommonWords list;
    list.add_list(read_file(fixture_path("common_words.txt")), kCommonestRank);
    // As the system's larger list: evidence only for the phrases a word begins with.
    list.add_list(read_file(fixture_path("larger_words.txt")), kLargerListRank);
    return list;
  }();
  return words;
}

// The lines, each ended by a line feed.
inline std::string kb_text(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) (text += line) += '\n';
  return text;
}

// Loaded as at nine in the morning.
inline LoadedKb load_lines(std::initializer_list<std::string_view> lines) {
  return load_kb_bytes(kb_text(lines), 9);
}

// EXPECT_TRUE(contains(text, part)) shows the whole text when it fails.
inline ::testing::AssertionResult contains(const std::string& text, std::string_view part) {
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "lacks: " << part << "\nin:\n" << text;
}

inline ::testing::AssertionResult lacks(const std::string& text, std::string_view part) {
  if (text.find(part) == std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "holds: " << part << "\nin:\n" << text;
}

}  // namespace mirdlek::test_support
