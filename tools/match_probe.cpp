#include "match_probe.h"

#include "conversation/topic_matching.h"

namespace mirdlek {

namespace {

// A response text, so that the stand-in topic can always be accepted.
const char* const kStandInResponse = "x";

}  // namespace

// A shorter template comes back whole. The result is a view into the caller's text and must not
// outlive it.
std::string_view kept_template(std::string_view template_text) {
  return template_text.substr(0, kLastTemplateUsed);
}

MatchProbe::MatchProbe() : probe_(std::make_unique<Conversation>()) {
  probe_->kb.topics.assign(1, Topic{});
  // The queries never touch this response, so a refusal can only come from the context or the
  // phrases.
  probe_->kb.topics[0].responses[0].emplace(kStandInResponse);
  probe_->kb.topic_count = 1;
}

bool MatchProbe::would_choose(const Topic& topic, std::string_view template_text,
                              std::string_view search_text) {
  Topic& stand_in = probe_->kb.topics[0];
  stand_in.context = topic.context;
  stand_in.keyword = topic.keyword;
  stand_in.aliases = topic.aliases;
  return ask(template_text, search_text);
}

bool MatchProbe::ask(std::string_view template_text, std::string_view search_text) {
  // assign() keeps the buffers between the many questions of one check.
  probe_->last_template.assign(kept_template(template_text));
  probe_->question_text.assign(search_text);
  probe_->matched_keyword.clear();
  return choose_topic(*probe_, search_text).has_value();
}

bool MatchProbe::context_admits(const Slot& context, std::string_view template_text) {
  Topic& stand_in = probe_->kb.topics[0];
  stand_in.context = context;
  stand_in.keyword = "";  // an empty phrase is found in every question
  stand_in.aliases = {};
  return ask(template_text, " ");
}

bool MatchProbe::phrase_found(const Topic& topic, std::string_view search_text) {
  Topic& stand_in = probe_->kb.topics[0];
  // With no context to satisfy, the outcome rests on the phrases alone.
  stand_in.context.reset();
  stand_in.keyword = topic.keyword;
  stand_in.aliases = topic.aliases;
  return ask("", search_text);
}

const std::string* MatchProbe::first_found_phrase(const Topic& topic,
                                                  std::string_view search_text) {
  // Holds one phrase at a time and no aliases, so a hit belongs to exactly that slot. The pointer
  // returned leads into `topic`, not into this local copy.
  Topic one_phrase;
  auto found = [&](const Slot& phrase) {
    if (!phrase) return false;
    one_phrase.keyword = phrase;
    return phrase_found(one_phrase, search_text);
  };
  if (found(topic.keyword)) return &*topic.keyword;
  for (const Slot& alias : topic.aliases)
    if (found(alias)) return &*alias;
  return nullptr;
}

const char* describe(PassReason reason) {
  switch (reason) {
    case PassReason::Context:
      return "context does not fit the previous reply";
    case PassReason::NoPhrase:
      return "no phrase found in the question";
    case PassReason::NoResponse:
      return "no response text";
  }
  return "";
}

std::optional<PassReason> MatchProbe::why_passed_over(const KnowledgeBase& kb, int index,
                                                      std::string_view template_text,
                                                      std::string_view search_text) {
  const Topic& topic = kb.topics[index];
  // The first failing test decides: a topic that fails on both context and phrase is reported as
  // Context.
  if (!context_admits(topic.context, template_text)) return PassReason::Context;
  if (!phrase_found(topic, search_text)) return PassReason::NoPhrase;
  if (!topic_has_responses(kb, index)) return PassReason::NoResponse;
  return std::nullopt;
}

}  // namespace mirdlek
