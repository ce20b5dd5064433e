// Normalisation and topic matching on arbitrary questions, against a small
// knowledge base built here. The first byte chooses the previous reply's
// template, the next two a stretch of the question that one topic takes as
// an alias (a short one, or one longer than any typed question, which the
// index keeps apart); the rest is the typed line.
//
// The choice is checked against a plain scan that searches every phrase
// with std::string::find, so a shortcut in the matcher cannot change which
// topic wins or what matched_keyword holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "console/ascii.h"
#include "conversation/progress.h"
#include "conversation/topic_matching.h"
#include "input/normalise.h"

namespace {

// What the matcher decides on: the topics, the question and the template
// of the previous reply.
struct Conversation {
  mirdlek::KnowledgeBase kb;
  std::string question_text;
  std::string last_template;
};
using mirdlek::Slot;
using mirdlek::Topic;

void check(bool condition) {
  if (!condition) std::abort();
}

const char* const kTemplates[] = {
    "", "A", "Is it plugged in?", "is IT", "Hello there, *NAME*.", "\001Given"};

struct TopicSpec {
  const char* context;  // nullptr: absent
  const char* keyword;
  const char* alias;
  bool has_response;
};

const TopicSpec kTopics[] = {
    {"Is it plugged in?", "YES", "Y", true},
    {nullptr, " PRINTER ", "PRINT", true},
    {nullptr, "DISK", nullptr, false},
    {"I", "NO", "'", true},
    {nullptr, "printer", "E-MAIL", true},
    {"Hello", "\xe9T\xe9", " A", true},
    {nullptr, nullptr, nullptr, true},  // takes the alias drawn from the question
    {"X", "", nullptr, true},
    {nullptr, "", nullptr, true},
};

void build(Conversation& state, const std::string& drawn_alias) {
  // Only the loaded records are scanned, so the table need not have all 800.
  state.kb.topics.resize(std::size(kTopics));
  for (const TopicSpec& spec : kTopics) {
    Topic& topic = state.kb.topics[state.kb.topic_count++];
    if (spec.context) topic.context = spec.context;
    topic.keyword = spec.keyword ? std::string(spec.keyword) : drawn_alias;
    if (spec.alias) topic.aliases[2] = spec.alias;
    if (spec.has_response)
      topic.responses[1] = "Answer";
    else
      topic.responses[0] = "";
  }
}

struct Expected {
  int topic = -1;
  std::string keyword;
};

Expected plain_scan(const Conversation& state, const std::string& search) {
  for (int i = 0; i < state.kb.topic_count; ++i) {
    const Topic& topic = state.kb.topics[i];
    if (!mirdlek::context_fits(topic.context, state.last_template) ||
        !mirdlek::topic_has_responses(state.kb, i))
      continue;
    const Slot* phrases[] = {&topic.keyword, &topic.aliases[0], &topic.aliases[1],
                             &topic.aliases[2]};
    for (const Slot* phrase : phrases) {
      if (!*phrase) continue;
      size_t at = search.find(**phrase);
      if (at != std::string::npos) return {i, state.question_text.substr(at, (*phrase)->size())};
    }
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || size > 2000) return 0;
  std::string line(reinterpret_cast<const char*>(data + 3), size - 3);
  line = line.substr(0, line.find('\0'));
  if (line.size() > 999) line.resize(999);

  std::string normalised = line;
  mirdlek::normalise_question(normalised);
  check(normalised.size() <= line.size());
  check(normalised.find("  ") == std::string::npos);
  check(normalised.find('`') == std::string::npos);
  std::string again = normalised;
  mirdlek::normalise_question(again);
  check(again == normalised);

  auto state = std::make_unique<Conversation>();
  state->question_text = normalised + " ";
  std::string search = mirdlek::in_capitals(state->question_text);
  size_t from = data[1] % search.size();
  size_t drawn = data[2] % 8 + (data[2] >= 128 ? 72 : 0);
  build(*state, search.substr(from, drawn));
  state->last_template = kTemplates[data[0] % std::size(kTemplates)];

  Expected expected = plain_scan(*state, search);
  const mirdlek::PhraseIndex index(state->kb);
  std::optional<mirdlek::TopicChoice> chosen =
      mirdlek::choose_topic(state->kb, index, state->last_template, search, state->question_text);
  check((chosen ? chosen->topic : -1) == expected.topic);
  check(!chosen || chosen->matched_keyword == expected.keyword);
  return 0;
}
