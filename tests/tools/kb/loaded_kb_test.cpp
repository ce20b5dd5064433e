#include "kb/loaded_kb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirdlek {
namespace {

// Each line as the program's own reader gives it, read straight from the bytes.
std::vector<std::string> reader_lines(const std::string& bytes) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
      fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"), &std::fclose);
  auto reader = std::make_unique<KbReader>(file.get());
  std::vector<std::string> lines;
  std::string line;
  while (reader->read_kb_line(line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> recorded_texts(const LoadedKb& loaded) {
  std::vector<std::string> texts;
  for (const KbLine& line : loaded.lines) texts.emplace_back(line.text);
  return texts;
}

// Whether a line stands in the file byte for byte or the reader changed it
// (a carriage return dropped, the rest after a zero byte passed over, an
// over-long line in pieces, a last line without its line feed), its text is
// what the reader gave.
TEST(LoadedKb, EveryLineKeepsTheTextTheReaderGave) {
  std::string bytes = "; first\r\n2\nHello\r\n" + std::string("Hi\0there\n", 9) +
                      "NOMATCH\n1\nWhat?\n\nPRINTER\n*ALIAS* PRINTS\n1\n" +
                      std::string(2100, 'x') + "\n\r\rYES\r\n1\nlast without a line feed";
  LoadedKb loaded = load_kb_bytes(bytes, 9);
  EXPECT_EQ(recorded_texts(loaded), reader_lines(bytes));
  EXPECT_EQ(loaded.lines.size(), 17u);
  EXPECT_EQ(loaded.bytes, bytes);
}

// The texts stay where they are when the record moves, a file too short to
// have storage of its own included.
TEST(LoadedKb, TextsOutliveMovesOfTheRecord) {
  for (const std::string& bytes : {std::string("1\nHi\n"), std::string("1\r\nHi\r\n"),
                                   "1\n" + std::string(500, 'h') + "\n"}) {
    std::optional<LoadedKb> moved;
    {
      LoadedKb loaded = load_kb_bytes(bytes, 9);
      moved.emplace(std::move(loaded));
    }
    LoadedKb again = std::move(*moved);
    moved.reset();
    EXPECT_EQ(recorded_texts(again), reader_lines(bytes));
    EXPECT_EQ(again.bytes, bytes);
  }
}

}  // namespace
}  // namespace mirdlek
