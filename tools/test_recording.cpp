/*
 * Turns questions and the engine's answers to them into the lines of a conversation test file. The
 * questions come from a plain list or a log, grouped by conversation; record_tests replays each
 * group through converse_questions and words the outcome with expectation_lines. update_tests uses
 * the same two on an existing test file, but only for conversations that fail or name no topic,
 * and splices the new lines in by line number. replace_file then swaps finished text in for a file
 * on disk.
 */
#include "test_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "check/check_support.h"
#include "conversation/log.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "knowledge/tokens.h"
#include "log_reader.h"
#include "workdir/posix_io.h"

namespace mirdlek {

namespace {

// Takes an unsigned byte, since as a signed char the bytes from 0x80 up would be negative and
// count as below the blank.
bool is_control(unsigned char byte) {
  return byte < ' ' || byte == 0x7f;
}

// A control byte, or a C1 control written in UTF-8 (C2 80 to C2 9F), which
// some terminals obey as one.
size_t first_control(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (is_control(byte)) return i;
    // The second byte decides: C2 85 is a control, while C2 A0, a no-break space, passes.
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9f)
      return i;
  }
  return std::string_view::npos;
}

// The start of every reply from a template: its text before the first
// reply token, line break or control byte, without blanks at its end.
std::string fixed_start(std::string_view template_text) {
  size_t end = std::min(template_text.size(), first_control(template_text));
  for (const TokenInfo& info : kTokens) {
    if (info.phase == TokenPhase::Loading) continue;
    // `end` only shrinks, so each later token is sought only before the earliest one found so far,
    // and the order of kTokens does not matter. A template that opens with a token leaves an empty
    // start, for which no reply line is written.
    for (size_t at = 0; at < end; ++at)
      if (starts_with_token(template_text.substr(at), info)) {
        end = at;
        break;
      }
  }
  std::string start(template_text.substr(0, end));
  while (!start.empty() && start.back() == ' ') start.pop_back();
  return start;
}

// Topics whose keyword, as written on its line or stored, is this one's.
int topics_with_keyword(const LoadedKb& loaded, std::string_view keyword,
                        const std::optional<std::string>& context_start) {
  int count = 0;
  for (int topic = 0; topic < loaded.kb.topic_count; ++topic) {
    const Slot& stored = loaded.kb.topics[topic].keyword;
    if (!stored || *stored != keyword) continue;
    const Slot& context = loaded.kb.topics[topic].context;
    // A prefix is enough to count. With contexts "Do you" and "Do you like" under one keyword,
    // asking for "Do you" counts 2 and names neither topic, while "Do you like" counts 1.
    if (context_start && !(context && context->starts_with(*context_start))) continue;
    ++count;
  }
  return count;
}

// The name that tells this topic from every other and survives topics
// added or moved: its keyword, or its keyword and context; its line when
// neither tells it apart.
std::string topic_expectation(const LoadedKb& loaded, int topic) {
  const Slot& keyword = loaded.kb.topics[topic].keyword;
  const Slot& context = loaded.kb.topics[topic].context;
  const KbLine* keyword_line = topic_line(loaded, topic, LineRole::Keyword);
  bool plain = keyword && keyword_line && first_control(*keyword) == std::string::npos &&
               unquoted(keyword_line->text) == *keyword;
  // The name is the keyword as its line writes it, so it serves only when unquoting that text
  // gives back the stored keyword; otherwise the topic falls through to its line number.
  if (plain) {
    std::string name(keyword_line->text);
    if (topics_with_keyword(loaded, *keyword, std::nullopt) == 1) return "topic " + name;
    if (context && first_control(*context) == std::string::npos &&
        topics_with_keyword(loaded, *keyword, *context) == 1)
      return "topic " + name + " after \"" + *context + "\"";
  }
  return "topic line " + std::to_string(loaded.topics[static_cast<size_t>(topic)].keyword_line);
}

std::string without_line_end(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

// Each line keeps its terminator, so the pieces joined together give the text back byte for byte.
// "a\n\nb" gives "a\n", "\n" and "b"; an empty text gives no lines.
std::vector<std::string> lines_with_ends(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

}  // namespace

QuestionConversations read_question_file(std::string_view text, std::vector<std::string>& errors) {
  QuestionConversations conversations;
  bool open = false;
  int number = 0;
  for (const std::string& with_end : lines_with_ends(text)) {
    std::string line = without_line_end(with_end);
    ++number;
    if (line.empty()) {
      open = false;
      continue;
    }
    // A refused line is reported but does not close the conversation: the questions around it stay
    // together. A tab counts as a control byte too.
    if (first_control(line) != std::string::npos) {
      errors.push_back(std::to_string(number) + ": a control byte in the question " + quoted(line) +
                       "; a question is typed text");
      continue;
    }
    // A conversation is opened by its first question, not by the empty line, so several empty
    // lines in a row make no empty conversations.
    if (!open) conversations.emplace_back();
    open = true;
    conversations.back().push_back({number, line});
  }
  return conversations;
}

QuestionConversations read_logged_questions(std::istream& log) {
  QuestionConversations conversations;
  LogReader reader(log);
  while (std::optional<LogEntry> entry = reader.next()) {
    // A header opens the conversation that back() appends to, so it has to come before the run's
    // first question.
    if (entry->kind == LogEntry::Kind::Header) conversations.emplace_back();
    if (entry->kind != LogEntry::Kind::Question || entry->cut) continue;
    // The question as typed: without the blank the cycle appends.
    std::string question = entry->text.substr(0, entry->text.size() - 1);
    conversations.back().push_back({entry->line, question});
  }
  // Drops the runs in which no whole question was logged.
  std::erase_if(conversations, [](const auto& questions) { return questions.empty(); });
  return conversations;
}

bool begins_as_log(std::string_view text) {
  // The date and time are placeholders: only the header's text before its first carriage return is
  // compared.
  std::string header = ConversationLog::header_entry(Date{2000, 1, 1}, ClockTime{});
  std::string_view stars = std::string_view(header).substr(0, header.find('\r'));
  return text.starts_with(std::string(stars) + "\r\n");
}

std::vector<std::string> expectation_lines(const LoadedKb& loaded, const TurnRecord& turn) {
  std::vector<std::string> lines;
  // A farewell word is answered by no topic and no no-match reply, so "end" is its whole
  // expectation.
  if (turn.farewell) return {"end"};
  if (turn.choice)
    lines.push_back(topic_expectation(loaded, turn.choice->topic));
  else
    lines.push_back("no-match");
  std::string start = turn.replied ? fixed_start(turn.reply_template) : "";
  // A turn that ends the conversation with neither a topic nor a no-match reply chosen gets no
  // reply line, only no-match and end.
  if (!start.empty() && !(turn.ended && !turn.choice && !turn.nomatch))
    lines.push_back("reply " + start);
  if (turn.ended) lines.push_back("end");
  return lines;
}

namespace {

// A conversation's turns as test lines; the questions after the end as
// comments, since the conversation no longer reaches them.
std::vector<std::string> conversation_lines(const LoadedKb& loaded,
                                            const std::vector<std::string>& questions,
                                            LocalTime start) {
  // May return fewer turns than there are questions, when one of them ends the conversation.
  std::vector<TurnRecord> turns = converse_questions(loaded, questions, start);
  std::vector<std::string> lines;
  for (size_t i = 0; i < questions.size(); ++i) {
    if (i >= turns.size()) {
      lines.push_back("; not asked, the conversation has ended: > " + questions[i]);
      continue;
    }
    lines.push_back("> " + questions[i]);
    for (std::string& line : expectation_lines(loaded, turns[i])) lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string record_tests(const LoadedKb& loaded, const QuestionConversations& conversations,
                         LocalTime start, std::string_view source_name) {
  std::string text =
      "; what the knowledge base answers now, recorded from " + escape_text(source_name) + "\n";
  for (const auto& conversation : conversations) {
    std::vector<std::string> questions;
    for (const RecordedQuestion& question : conversation) questions.push_back(question.text);
    text += "\n";
    for (const std::string& line : conversation_lines(loaded, questions, start))
      text += line + "\n";
  }
  return text;
}

TestUpdate update_tests(const LoadedKb& loaded, std::string_view text,
                        const ConversationTests& tests, LocalTime start) {
  TestRun run = run_conversation_tests(loaded, tests, "", start);
  // A set, so that a conversation which both fails and names an unknown topic is rewritten and
  // counted once.
  std::set<size_t> differing(run.failed.begin(), run.failed.end());
  for (size_t i = 0; i < tests.conversations.size(); ++i)
    for (const TestTurn& turn : tests.conversations[i].turns)
      for (const TurnExpectation& expected : turn.expected)
        if (expected.topic < 0 && (expected.kind == TurnExpectation::Kind::Topic ||
                                   expected.kind == TurnExpectation::Kind::TopicAfter ||
                                   expected.kind == TurnExpectation::Kind::TopicLine))
          differing.insert(i);

  // By file line: the lines to drop, and the lines to put in their place
  // at each question.
  std::set<int> dropped;
  std::map<int, std::vector<std::string>> replaced;
  for (size_t index : differing) {
    const TestConversation& conversation = tests.conversations[index];
    std::vector<std::string> questions;
    for (const TestTurn& turn : conversation.turns) questions.push_back(turn.question);
    // The whole conversation is asked again from its first question, even if one turn differs,
    // because a topic's context depends on the reply before it.
    std::vector<TurnRecord> turns = converse_questions(loaded, questions, start);
    for (size_t i = 0; i < conversation.turns.size(); ++i) {
      const TestTurn& turn = conversation.turns[i];
      for (const TurnExpectation& expected : turn.expected) dropped.insert(expected.line);
      replaced[turn.line] =
          i < turns.size() ? expectation_lines(loaded, turns[i]) : std::vector<std::string>{};
      if (i >= turns.size())
        replaced[turn.line].insert(replaced[turn.line].begin(),
                                   "; not asked, the conversation has ended: > " + turn.question);
    }
  }

  TestUpdate update;
  update.updated = static_cast<int>(differing.size());
  // Counts from 1, and must agree with the line numbers the parsed tests carry, which are the keys
  // of `replaced` and `dropped`.
  int number = 0;
  for (const std::string& line : lines_with_ends(text)) {
    ++number;
    std::string end = line.ends_with("\r\n") ? "\r\n" : "\n";
    auto at = replaced.find(number);
    if (at == replaced.end()) {
      if (!dropped.contains(number)) update.text += line;
      continue;
    }
    // A leading ";" marks a question that is no longer reached. The comment already holds its
    // text, so the question line itself is left out; real expectations begin with a word, never
    // with ";".
    bool not_asked = !at->second.empty() && at->second.front().starts_with(";");
    // A question on a last line without a line end is given one, or its first expectation would
    // run on in the same line.
    if (!not_asked) update.text += line.ends_with('\n') ? line : line + end;
    for (const std::string& expectation : at->second) update.text += expectation + end;
  }
  return update;
}

bool replace_file(const std::string& path, std::string_view text, std::string& error) {
  struct stat info {};
  // A new file gets 0644; an existing one hands its permission bits on to the replacement.
  if (::stat(path.c_str(), &info) != 0) info.st_mode = 0644;
  // The temporary stands in the same directory, since rename cannot move a file across file
  // systems. O_EXCL makes the open fail if that name is already taken, so two updates never write
  // into one temporary.
  std::string temporary = path + ".mirdlek-kb-update";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  info.st_mode & 0777);
  if (fd < 0) {
    error = "cannot write " + escape_text(temporary) + ": " + std::strerror(errno);
    return false;
  }
  bool written = write_all(fd, text);
  // close comes first in the condition so that the descriptor is released even after a failed
  // write; its own failure counts as a failed write.
  written = ::close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
    // The message is built before unlink, which could overwrite errno.
    error = "cannot write " + escape_text(path) + ": " + std::strerror(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace mirdlek
