// Messages of the language server protocol on a byte stream: a header of
// "Name: value" lines ended by an empty line, then exactly Content-Length
// bytes of content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirdlek {

// The largest content a message may have; the largest knowledge base the
// tables hold, as a JSON string, fits several times over.
constexpr size_t kMaxMessageBytes = size_t{64} << 20;
// Header lines are short; a longer one is not a header at all.
constexpr size_t kMaxHeaderLine = 1024;
constexpr int kMaxHeaderLines = 32;

// Where a reader takes its bytes from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; 0 at the end of the stream (a read
  // error counts as the end).
  virtual size_t read(char* buffer, size_t size) = 0;
};

// Reads a file descriptor, retrying reads that a signal interrupted.
class FdSource : public ByteSource {
 public:
  explicit FdSource(int fd) : fd_(fd) {}
  size_t read(char* buffer, size_t size) override;

 private:
  int fd_;
};

struct FramedMessage {
  enum class Kind {
    Content,    // `content` holds the message
    Oversized,  // its content was longer than kMaxMessageBytes and was passed over
    Malformed,  // the header cannot be read: the stream is out of step for good
    End,        // the stream has ended (inside a message when `problem` says so)
  };
  Kind kind = Kind::End;
  std::string content;
  std::string problem;  // what was wrong, for every kind but Content
};

class MessageReader {
 public:
  explicit MessageReader(ByteSource& source, size_t max_content = kMaxMessageBytes)
      : source_(source), max_content_(max_content) {}
  // The next message; blocks until it is complete or the stream ends.
  FramedMessage next();
  // Whether bytes have been read ahead that no message has taken yet.
  bool has_buffered() const { return pos_ < buffer_.size(); }

 private:
  bool fill();
  enum class HeaderLine { Read, End, CutShort, TooLong };
  // One header line, without its line ending, into `line`.
  HeaderLine header_line(std::string& line);
  FramedMessage pass_over(size_t length);

  ByteSource& source_;
  size_t max_content_;
  std::string buffer_;  // bytes read ahead; those before pos_ are taken
  size_t pos_ = 0;
  bool ended_ = false;
};

// The message as it goes on the wire.
std::string frame_message(std::string_view content);

}  // namespace mirdlek
