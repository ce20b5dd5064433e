// The token table is the one list of tokens. The README's table, the manual
// page and the editors' syntax files each list the tokens by hand for their
// readers; these tests fail when any of them differs from the table: a token
// missing or extra, listed for the wrong time, or in the wrong letter case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "console/ascii.h"
#include "knowledge/tokens.h"

namespace mirdlek {
namespace {

namespace fs = std::filesystem;
using TokenSet = std::set<std::string>;

std::string read_source(const std::string& path) {
  std::ifstream in(fs::path(MIRDLEK_SOURCE_DIR) / path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The first of the names that the source tree holds: the manual page may be
// kept as a template that the build fills in.
std::string first_existing(std::initializer_list<const char*> paths) {
  for (const char* path : paths)
    if (fs::exists(fs::path(MIRDLEK_SOURCE_DIR) / path)) return path;
  ADD_FAILURE() << "none of the manual page's names exists";
  return *paths.begin();
}

TokenSet table_tokens(TokenPhase phase) {
  TokenSet tokens;
  for (const TokenInfo& token : kTokens)
    if (token.phase == phase) tokens.insert(std::string(token.text));
  return tokens;
}

TokenSet table_tokens(TokenCase letter_case) {
  TokenSet tokens;
  for (const TokenInfo& token : kTokens)
    if (token.letter_case == letter_case) tokens.insert(std::string(token.text));
  return tokens;
}

TokenSet tokens_in(const std::string& text) {
  TokenSet tokens;
  static const std::regex kToken(R"(\*[A-Za-z]+\*)");
  for (std::sregex_iterator it(text.begin(), text.end(), kToken), end; it != end; ++it)
    tokens.insert(it->str());
  return tokens;
}

// The README's table, row by row: the token cell names the tokens, the
// second cell when they act, and "(any case)" marks those read in any case.
struct ReadmeTable {
  std::map<TokenPhase, TokenSet> by_phase;
  TokenSet any_case;
};

ReadmeTable readme_table() {
  static const std::map<std::string, TokenPhase> kWhen = {
      {"when the file is read", TokenPhase::Loading},
      {"when the reply is given", TokenPhase::Reply},
      {"while the reply is typed", TokenPhase::Typing},
  };
  std::string readme = read_source("README.md");
  size_t start = readme.find("| Token | When | Becomes |");
  EXPECT_NE(start, std::string::npos) << "the README has no token table";
  ReadmeTable table;
  std::istringstream rows(readme.substr(start));
  std::string row;
  std::getline(rows, row);  // the heading
  std::getline(rows, row);  // the rule under it
  static const std::regex kRow(R"(^\| ([^|]*) \| ([^|]*) \|)");
  std::smatch cells;
  while (std::getline(rows, row) && std::regex_search(row, cells, kRow)) {
    std::string names = cells[1];
    auto when = kWhen.find(cells[2]);
    EXPECT_NE(when, kWhen.end()) << "a row of the README's token table says when as \"" << cells[2]
                                 << "\"";
    if (when == kWhen.end()) continue;
    for (const std::string& token : tokens_in(names)) {
      table.by_phase[when->second].insert(token);
      if (names.find("(any case)") != std::string::npos) table.any_case.insert(token);
    }
  }
  return table;
}

TEST(TokenLists, TheReadmeTableListsEveryTokenAtItsTimeAndCase) {
  ReadmeTable table = readme_table();
  for (TokenPhase phase : {TokenPhase::Loading, TokenPhase::Reply, TokenPhase::Typing})
    EXPECT_EQ(table.by_phase[phase], table_tokens(phase));
  EXPECT_EQ(table.any_case, table_tokens(TokenCase::AnyCase));
}

// The manual page lists the tokens in one paragraph, in three runs each
// closed by when its tokens act.
TEST(TokenLists, TheManualPageListsEveryTokenAtItsTime) {
  std::string page = read_source(
      first_existing({"doc/mirdlek.6", "doc/mirdlek.6.in", "doc/mirdlek.1", "doc/mirdlek.1.in"}));
  size_t start = page.find("Tokens:");
  ASSERT_NE(start, std::string::npos) << "the manual page has no token paragraph";
  size_t loading_end = page.find("when the file is read", start);
  size_t reply_end = page.find("every time a reply is given", loading_end);
  size_t typing_end = page.find("while it is typed out", reply_end);
  ASSERT_NE(typing_end, std::string::npos) << "the token paragraph does not say when each acts";
  EXPECT_EQ(tokens_in(page.substr(start, loading_end - start)), table_tokens(TokenPhase::Loading));
  EXPECT_EQ(tokens_in(page.substr(loading_end, reply_end - loading_end)),
            table_tokens(TokenPhase::Reply));
  EXPECT_EQ(tokens_in(page.substr(reply_end, typing_end - reply_end)),
            table_tokens(TokenPhase::Typing));
}

// A syntax file's token patterns: the alternation of names between escaped
// asterisks; names marked case-insensitive are given in capitals.
struct SyntaxTokens {
  TokenSet exact;
  TokenSet any_case;
};

TokenSet alternation(const std::string& names, bool capitals) {
  TokenSet tokens;
  std::istringstream words(names);
  std::string word;
  while (std::getline(words, word, '|'))
    tokens.insert("*" + (capitals ? in_capitals(word) : word) + "*");
  return tokens;
}

SyntaxTokens syntax_tokens(const std::string& path, const std::regex& exact,
                           const std::regex& any_case) {
  std::string text = read_source(path);
  SyntaxTokens found;
  std::smatch match;
  if (std::regex_search(text, match, exact)) found.exact = alternation(match[1], false);
  if (std::regex_search(text, match, any_case)) found.any_case = alternation(match[1], true);
  return found;
}

TEST(TokenLists, TheVimSyntaxFileMarksEveryTokenInItsCase) {
  // syntax match mirdlekToken /\*\(keyword\|...\)\*/ and the same after \c.
  std::string vim = read_source("editors/vim/syntax/mirdlek.vim");
  std::regex exact(R"(mirdlekToken /\\\*\\\(([A-Za-z\\|]+)\\\)\\\*/)");
  std::regex any_case(R"(mirdlekToken /\\c\\\*\\\(([A-Za-z\\|]+)\\\)\\\*/)");
  std::smatch match;
  SyntaxTokens found;
  if (std::regex_search(vim, match, exact))
    found.exact =
        alternation(std::regex_replace(match[1].str(), std::regex(R"(\\\|)"), "|"), false);
  if (std::regex_search(vim, match, any_case))
    found.any_case =
        alternation(std::regex_replace(match[1].str(), std::regex(R"(\\\|)"), "|"), true);
  EXPECT_EQ(found.exact, table_tokens(TokenCase::Exact));
  EXPECT_EQ(found.any_case, table_tokens(TokenCase::AnyCase));
}

TEST(TokenLists, TheVsCodeGrammarMarksEveryTokenInItsCase) {
  // "match": "\\*(keyword|...)\\*" and the same after (?i).
  SyntaxTokens found =
      syntax_tokens("editors/vscode/syntaxes/mirdlek.tmLanguage.json",
                    std::regex(R"re("match": "\\\\\*\(([A-Za-z|]+)\)\\\\\*")re"),
                    std::regex(R"re("match": "\(\?i\)\\\\\*\(([A-Za-z|]+)\)\\\\\*")re"));
  EXPECT_EQ(found.exact, table_tokens(TokenCase::Exact));
  EXPECT_EQ(found.any_case, table_tokens(TokenCase::AnyCase));
}

}  // namespace
}  // namespace mirdlek
