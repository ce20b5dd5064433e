/*
 * Cuts a byte stream into protocol messages and frames outgoing ones. next() reads header lines
 * through header_line(), then takes the content or has pass_over() drop it; all of them draw on
 * fill(), which appends to one shared buffer. pos_ marks the first byte not yet taken, and since
 * fill() may move it, positions held across a fill must be relative to it.
 */
#include "lsp/lsp_framing.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "console/ascii.h"
#include "kb/display.h"

namespace mirdlek {

namespace {

constexpr size_t kReadChunk = size_t{64} << 10;
constexpr size_t kMaxLengthDigits = 18;  // far past any length, and no overflow

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Accepts plain decimal digits and nothing else, so a sign, an inner space or an empty value gives
// no length. "120" builds up as 1, 12, 120.
std::optional<size_t> parse_length(std::string_view value) {
  if (value.empty() || value.size() > kMaxLengthDigits) return std::nullopt;
  size_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return length;
}

FramedMessage failure(FramedMessage::Kind kind, std::string problem) {
  FramedMessage message;
  message.kind = kind;
  message.problem = std::move(problem);
  return message;
}

}  // namespace

size_t FdSource::read(char* buffer, size_t size) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, size);
    // Errors other than an interrupted call fall through to 0, which fill() takes as a lasting
    // end. The descriptor should therefore be a blocking one, or a moment without data would end
    // the stream.
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) return 0;
  }
}

bool MessageReader::fill() {
  if (ended_) return false;
  // Taken bytes are dropped only when they exceed one chunk and half the buffer, so that moving
  // the rest stays cheap. With 70000 of 100000 bytes taken, 30000 are moved.
  if (pos_ > kReadChunk && pos_ * 2 > buffer_.size()) {
    buffer_.erase(0, pos_);
    pos_ = 0;
  }
  size_t old_size = buffer_.size();
  buffer_.resize(old_size + kReadChunk);
  size_t got = source_.read(buffer_.data() + old_size, kReadChunk);
  buffer_.resize(old_size + got);
  if (got == 0) ended_ = true;
  return got > 0;
}

MessageReader::HeaderLine MessageReader::header_line(std::string& line) {
  // Counted from pos_, since a fill may drop the bytes before it.
  for (size_t searched = 0;;) {
    size_t end = buffer_.find('\n', pos_ + searched);
    // The limit counts a closing carriage return too. A line end found beyond it falls through to
    // TooLong below.
    if (end != std::string::npos && end - pos_ <= kMaxHeaderLine) {
      line.assign(buffer_, pos_, end - pos_);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pos_ = end + 1;
      return HeaderLine::Read;
    }
    if (buffer_.size() - pos_ > kMaxHeaderLine) return HeaderLine::TooLong;
    // The bytes already searched hold no line end, so the next round starts after them.
    searched = buffer_.size() - pos_;
    if (!fill()) return pos_ < buffer_.size() ? HeaderLine::CutShort : HeaderLine::End;
  }
}

FramedMessage MessageReader::next() {
  using Kind = FramedMessage::Kind;
  std::optional<size_t> length;
  int lines = 0;
  std::string line;
  for (;;) {
    HeaderLine got = header_line(line);
    if (got == HeaderLine::TooLong)
      return failure(Kind::Malformed,
                     "a header line is longer than " + std::to_string(kMaxHeaderLine) + " bytes");
    if (got == HeaderLine::CutShort || (got == HeaderLine::End && lines > 0))
      return failure(Kind::End, "the input ended inside a message header");
    if (got == HeaderLine::End) return failure(Kind::End, "");
    if (line.empty()) {
      if (lines == 0) continue;  // stray line ends between messages
      break;
    }
    if (++lines > kMaxHeaderLines)
      return failure(Kind::Malformed, "a message header has more than " +
                                          std::to_string(kMaxHeaderLines) + " lines");
    size_t colon = line.find(':');
    if (colon == std::string::npos)
      return failure(Kind::Malformed, "header line " + mirdlek::quoted(line) + " has no colon");
    if (!equal_folding_case(trimmed(std::string_view(line).substr(0, colon)), "Content-Length"))
      continue;  // Content-Type and any other header say nothing we need
    std::optional<size_t> value = parse_length(trimmed(std::string_view(line).substr(colon + 1)));
    // A repeated Content-Length is accepted if it gives the same number; two different ones leave
    // no way to tell where the content ends.
    if (!value || (length && *length != *value))
      return failure(Kind::Malformed,
                     "header line " + mirdlek::quoted(line) + " gives no usable length");
    length = value;
  }
  if (!length) return failure(Kind::Malformed, "a message header has no Content-Length");
  // Dropping the content instead of failing at once keeps the stream in step, so the next message
  // can still be read.
  if (*length > max_content_) return pass_over(*length);
  while (buffer_.size() - pos_ < *length)
    if (!fill()) return failure(Kind::End, "the input ended inside a message's content");
  FramedMessage message;
  message.kind = Kind::Content;
  message.content.assign(buffer_, pos_, *length);
  pos_ += *length;
  return message;
}

FramedMessage MessageReader::pass_over(size_t length) {
  std::string problem = "a message of " + std::to_string(length) + " bytes is longer than the " +
                        std::to_string(max_content_) + " bytes a message may have";
  size_t left = length;
  for (;;) {
    // Takes what is buffered, then refills an emptied buffer, so memory stays at about a chunk
    // whatever the length. For 100000 bytes with 1000 buffered and full reads, 99000 remain, then
    // 33464, and the third round stops inside its chunk, leaving the rest for the next message.
    size_t here = std::min(left, buffer_.size() - pos_);
    pos_ += here;
    left -= here;
    if (left == 0) return failure(FramedMessage::Kind::Oversized, problem);
    buffer_.clear();
    pos_ = 0;
    if (!fill())
      return failure(FramedMessage::Kind::End, "the input ended inside a message's content");
  }
}

std::string frame_message(std::string_view content) {
  // The length counts bytes, not characters: "{}" is announced as 2.
  std::string framed = "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n";
  framed += content;
  return framed;
}

}  // namespace mirdlek
