/*
 * Checks how a byte stream is split into messages by their Content-Length headers, and how one
 * message gets its header. Each table case goes through a StringSource into a MessageReader, and
 * read_all turns the results into strings to compare with the expected list. Every case is read at
 * several chunk sizes, because the result must not depend on where a read ends. The last test uses
 * PiecesSource instead, to put a single read boundary at a chosen byte late in a long stream.
 */
#include "lsp/lsp_framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace mirdlek {
namespace {

// Gives its bytes `chunk` at a time, so that messages cross every boundary.
class StringSource : public ByteSource {
 public:
  StringSource(std::string bytes, size_t chunk) : bytes_(std::move(bytes)), chunk_(chunk) {}
  size_t read(char* buffer, size_t size) override {
    // The smallest bound wins: with 5 bytes left, a chunk of 7 and a larger buffer, 5 bytes are
    // copied. At the end of the bytes n is 0, which the reader takes as the end of the input.
    size_t n = std::min({size, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  // Must be above zero, or the first read would already look like the end of the input.
  size_t chunk_;
  size_t at_ = 0;
};

// Each message read, as "content:TEXT", "oversized", "malformed: PROBLEM",
// "end" or "end: PROBLEM"; reading stops after a malformed header or the end.
std::vector<std::string> read_all(const std::string& bytes, size_t chunk) {
  StringSource source(bytes, chunk);
  MessageReader reader(source, 16);  // content of 16 bytes at most
  std::vector<std::string> got;
  // Only Malformed and End leave the loop, so every expected list has to close with one of them.
  // An oversized message does not stop the reading: the reader must still find the next header
  // after the content it passed over.
  for (;;) {
    FramedMessage message = reader.next();
    switch (message.kind) {
      case FramedMessage::Kind::Content:
        got.push_back("content:" + message.content);
        continue;
      case FramedMessage::Kind::Oversized:
        got.push_back("oversized");
        continue;
      case FramedMessage::Kind::Malformed:
        got.push_back("malformed: " + message.problem);
        return got;
      case FramedMessage::Kind::End:
        got.push_back(message.problem.empty() ? "end" : "end: " + message.problem);
        return got;
    }
  }
}

struct FramingCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
};

// GoogleTest finds this overload by the argument's namespace and shows the case's name in its
// output instead of the raw bytes of the struct.
void PrintTo(const FramingCase& c, std::ostream* out) {
  *out << c.name;
}

const FramingCase kCases[] = {
    {"TwoMessagesBackToBack",
     "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull",
     {"content:{}", "content:null", "end"}},
    {"HeaderNamesInAnyCaseAndOtherHeaders",
     "content-type: application/vscode-jsonrpc; charset=utf-8\r\nCONTENT-LENGTH:  3 \r\n\r\n[1]",
     {"content:[1]", "end"}},
    {"LinesEndedByLineFeedsAlone", "Content-Length: 2\n\n{}", {"content:{}", "end"}},
    {"StrayLineEndsBetweenMessages",
     "\r\n\r\nContent-Length: 2\r\n\r\n{}\r\n",
     {"content:{}", "end"}},
    {"EmptyContent", "Content-Length: 0\r\n\r\n", {"content:", "end"}},
    {"NoInputAtAll", "", {"end"}},
    {"ContentCutShort",
     "Content-Length: 10\r\n\r\n{\"a\":",
     {"end: the input ended inside a message's content"}},
    {"HeaderCutShort", "Content-Len", {"end: the input ended inside a message header"}},
    {"HeaderWithoutItsEmptyLine",
     "Content-Length: 2\r\n",
     {"end: the input ended inside a message header"}},
    {"NoLength",
     "Content-Type: x\r\n\r\n{}",
     {"malformed: a message header has no Content-Length"}},
    {"LengthNotANumber",
     "Content-Length: -2\r\n\r\n{}",
     {"malformed: header line \"Content-Length: -2\" gives no usable length"}},
    {"TwoDifferentLengths",
     "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}",
     {"malformed: header line \"Content-Length: 3\" gives no usable length"}},
    {"LineWithoutColon", "[1, 2]\r\n\r\n", {"malformed: header line \"[1, 2]\" has no colon"}},
    {"HeaderLineTooLong",
     std::string(2000, 'x'),
     {"malformed: a header line is longer than 1024 bytes"}},
    {"TooManyHeaderLines",
     [] {
       // 40 lines pass the limit of 32 and no empty line closes the header, so the count must be
       // noticed before the input runs out; otherwise the case would give the "ended inside a
       // message header" result.
       std::string many;
       for (int i = 0; i < 40; ++i) many += "X: y\r\n";
       return many;
     }(),
     {"malformed: a message header has more than 32 lines"}},
    {"OversizedContentIsPassedOverAndTheNextIsRead",
     "Content-Length: 20\r\n\r\n01234567890123456789Content-Length: 2\r\n\r\n{}",
     {"oversized", "content:{}", "end"}},
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, ReadsTheMessagesAsFramed) {
  // Chunks of 1 split every pair of carriage return and line feed, 7 puts the boundaries at uneven
  // places, and 65536 is larger than any case's input.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{1} << 16}) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    EXPECT_EQ(read_all(GetParam().bytes, chunk), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Framing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, FramesContentWithItsLength) {
  EXPECT_EQ(frame_message("{\"id\":1}"), "Content-Length: 8\r\n\r\n{\"id\":1}");
}

}  // namespace
}  // namespace mirdlek

namespace mirdlek {
namespace {

// Gives each piece in one read of its own.
class PiecesSource : public ByteSource {
 public:
  explicit PiecesSource(std::vector<std::string> pieces) : pieces_(std::move(pieces)) {}
  size_t read(char* buffer, size_t size) override {
    if (next_ == pieces_.size()) return 0;
    std::string& piece = pieces_[next_];
    // A piece larger than the buffer is given out over several reads, and next_ moves on only when
    // it is used up, so no read joins two pieces. A piece must not be empty, since its read would
    // return 0 like the end.
    size_t n = std::min(size, piece.size());
    std::memcpy(buffer, piece.data(), n);
    piece.erase(0, n);
    if (piece.empty()) ++next_;
    return n;
  }

 private:
  std::vector<std::string> pieces_;
  size_t next_ = 0;
};

// Past the first 64 KiB the reader drops the bytes it has given out; a
// header line that arrives in two reads after that is still found whole.
TEST(Framing, ReadsOnAfterDroppingTheBytesItHasGivenOut) {
  // Each framed message is 40025 bytes, a 25-byte header and its content, so the two together are
  // 80050 and pass 65536. The third header is then split between its carriage return and line
  // feed.
  std::string large = frame_message(std::string(40000, 'x'));
  PiecesSource source({large + large + "Content-Length: 3\r", "\n\r\n[1]"});
  MessageReader reader(source);
  EXPECT_EQ(reader.next().content.size(), 40000u);
  EXPECT_EQ(reader.next().content.size(), 40000u);
  FramedMessage last = reader.next();
  EXPECT_EQ(last.content, "[1]") << last.problem;
  EXPECT_EQ(reader.next().kind, FramedMessage::Kind::End);
}

}  // namespace
}  // namespace mirdlek
