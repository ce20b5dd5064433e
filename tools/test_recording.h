// Conversation tests written by the engine: `mirdlek-kb test --record`
// runs questions through it and writes a test file that expects what the
// knowledge base answers now; `mirdlek-kb test --update` rewrites the
// expectations of the conversations that no longer hold, and only those.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "conversation_tests.h"
#include "kb/loaded_kb.h"

namespace mirdlek {

// Conversations of questions, in order, each question with its line.
struct RecordedQuestion {
  int line = 0;
  std::string text;
};
using QuestionConversations = std::vector<std::vector<RecordedQuestion>>;

// A question file: one question a line, an empty line between
// conversations. Lines holding a control byte are errors ("LINE: ...").
QuestionConversations read_question_file(std::string_view text, std::vector<std::string>& errors);
// A log: each run one conversation of its logged questions. Throws
// LogFormatError.
QuestionConversations read_logged_questions(std::istream& log);
// Whether the file begins as a mirdlek log does, with a run's header.
bool begins_as_log(std::string_view text);

// The lines that expect what the engine did with a turn: the topic (by
// keyword, by keyword and context, or by line, whichever names it alone),
// the start of the reply, no-match, end.
std::vector<std::string> expectation_lines(const LoadedKb& loaded, const TurnRecord& turn);

// The test file for the conversations as the engine answers them now.
std::string record_tests(const LoadedKb& loaded, const QuestionConversations& conversations,
                         LocalTime start, std::string_view source_name);

struct TestUpdate {
  std::string text;  // the test file with the new expectations
  int updated = 0;   // conversations rewritten
};
// The test file with the expectations of every conversation that differs
// (it fails, or one of its expectations names no one topic) written anew
// from what the engine answers now; every other line stays as it was.
TestUpdate update_tests(const LoadedKb& loaded, std::string_view text,
                        const ConversationTests& tests, LocalTime start);

// Replaces the file's contents with `text` at once: written beside it and
// renamed over it, so that an interrupted update leaves the old file whole.
// False with `error` set when it cannot.
bool replace_file(const std::string& path, std::string_view text, std::string& error);

}  // namespace mirdlek
