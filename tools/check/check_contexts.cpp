#include "check/check_contexts.h"

#include <algorithm>

#include "check/check_support.h"
#include "check/text_difference.h"
#include "console/ascii.h"
#include "console/random15.h"
#include "conversation/progress.h"
#include "conversation/question_cycle.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "knowledge/load_tokens.h"
#include "knowledge/tokens.h"

namespace mirdlek {

namespace {

constexpr const char* kUnreachableHint =
    "a context must begin the text of a greeting, no-match or response line as loaded";

}  // namespace

std::vector<std::string_view> reply_templates(const KnowledgeBase& kb) {
  std::vector<std::string_view> templates{kNothingLeftReply, kThankYouReply};
  int greeting = scale_draw(kb.greeting_count, Random15().next());
  if (greeting < 0 || greeting >= kGreetingCapacity || !kb.greetings[greeting])
    templates.push_back("");
  auto take = [&templates](const Slot& text) {
    if (text) templates.push_back(*text);
  };
  for (int i = 0; i < std::min<int>(kb.greeting_count, kGreetingCapacity); ++i)
    take(kb.greetings[i]);
  for (int i = 0; i < std::min<int>(kb.nomatch_count, kNoMatchCapacity); ++i) take(kb.nomatches[i]);
  for (int t = 0; t < kb.topic_count; ++t)
    for (const Slot& response : kb.topics[t].responses) take(response);
  return templates;
}

bool begins_a_reply(const Slot& context, const std::vector<std::string_view>& templates) {
  return std::any_of(templates.begin(), templates.end(),
                     [&](std::string_view t) { return context_fits(context, t); });
}

namespace {

std::string unreachable_message(const LoadedKb& loaded, int topic) {
  return "context " + quoted(*loaded.kb.topics[topic].context) + " of topic " +
         topic_name(loaded, topic) + " begins no reply, so the topic never becomes eligible";
}

// Whether the reply goes on past the context with a mark that ends a
// clause, or ends there: the context is then that reply's whole opening.
bool ends_a_clause(std::string_view reply, std::string_view context) {
  constexpr std::string_view kMarks = ".,;:!?";
  if (reply.size() <= context.size()) return true;
  bool context_ends_with_mark =
      !context.empty() && kMarks.find(context.back()) != std::string_view::npos;
  return kMarks.find(reply[context.size()]) != std::string_view::npos ||
         (context_ends_with_mark && reply[context.size()] == ' ');
}

// The advice is to copy the start of one reply; a context that begins
// replies with different texts lets its topic in after each. A context
// that is the whole opening clause of each reply it fits is shared on
// purpose when every one of those replies leads to the same follow-ups
// (the wordings of one question); where one of them has follow-ups of its
// own, they are different moments of the conversation, and the follow-up
// meant for one answers after the other too.
using Replies = std::vector<std::pair<const KbLine*, const std::string*>>;

// The lines whose text is given as a reply, each with that text.
Replies replies_of(const LoadedKb& loaded) {
  Replies replies;
  for (const KbLine& line : loaded.lines)
    if (const std::string* text = reply_template(loaded, line)) replies.emplace_back(&line, text);
  return replies;
}

void check_context_fits_several(const LoadedKb& loaded, const Replies& replies, int topic,
                                Findings& out) {
  const Slot& slot = loaded.kb.topics[topic].context;
  const std::string& context = *slot;
  std::vector<std::string_view> texts;
  std::string lines;
  bool shared_opening = true;
  for (auto [reply, text] : replies) {
    if (!context_fits(slot, *text)) continue;
    if (std::find(texts.begin(), texts.end(), *text) == texts.end()) texts.push_back(*text);
    shared_opening = shared_opening && ends_a_clause(*text, context);
    lines += (lines.empty() ? "" : ", ") + std::to_string(reply->line_number);
  }
  if (texts.size() < 2) return;
  if (shared_opening) {
    std::vector<int> follow_ups = topics_made_eligible(loaded.kb, texts.front());
    bool same_follow_ups = std::all_of(texts.begin() + 1, texts.end(), [&](std::string_view t) {
      return topics_made_eligible(loaded.kb, t) == follow_ups;
    });
    if (same_follow_ups) return;
  }
  out.push_back(Diagnostic{loaded.topics[topic].context_line, Severity::Note,
                           "context " + quoted(context) + " of topic " + topic_name(loaded, topic) +
                               " fits " + std::to_string(texts.size()) +
                               " different replies, so the topic is eligible after each: lines " +
                               lines,
                           "if it is meant to follow one of them, copy more of that reply"});
}

}  // namespace

std::vector<Diagnostic> context_findings(const LoadedKb& loaded) {
  Findings out;
  Replies replies = replies_of(loaded);
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (context && context->size() == 1 && !looks_like_count(*context))
      warning(out, loaded.topics[i].context_line,
              "context " + quoted(*context) + " of topic " + topic_name(loaded, i) +
                  " is one character long: nothing of it is compared, so it fits every reply",
              "copy the first words of the reply the topic should follow, and one character more");
    if (context && context->size() > 1) check_context_fits_several(loaded, replies, i, out);
  }
  return out;
}

std::vector<Diagnostic> unreachable_context_findings(const LoadedKb& loaded) {
  Findings out;
  std::vector<std::string_view> templates = reply_templates(loaded.kb);
  for (int i = 0; i < loaded.kb.topic_count; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (!context || begins_a_reply(context, templates)) continue;
    error(out, loaded.topics[i].context_line, unreachable_message(loaded, i), kUnreachableHint);
  }
  return out;
}

namespace {

// A context is most often copied from the reply it should follow; when it
// begins none, the reply it comes nearest to and how it differs are the
// likeliest cause. One slip of the keys is allowed in so many characters
// of the context.
constexpr size_t kCharactersPerSlip = 8;

struct NearMiss {
  std::string message;  // completes the finding's message
  std::string hint;
};

std::string reply_place(const LoadedKb& loaded, const KbLine& reply) {
  return counted_place(loaded, reply) + " (line " + std::to_string(reply.line_number) + ")";
}

constexpr std::string_view kLineBreak = "*LF*";

// The context with each *LF* made the line break that loading makes of it
// in a reply.
std::string with_line_breaks(std::string_view context) {
  std::string out;
  for (size_t at = 0; at < context.size();) {
    if (starts_with_folding_case(context.substr(at), kLineBreak)) {
      out += "\n\r";
      at += kLineBreak.size();
    } else {
      out += context[at++];
    }
  }
  return out;
}

// A *LF* copied from a reply: the reply's became a line break as the file
// was loaded, the context's stays as written.
std::optional<NearMiss> line_break_copied(const LoadedKb& loaded, const Replies& replies,
                                          const std::string& context) {
  std::string as_in_reply = with_line_breaks(context);
  if (as_in_reply == context) return std::nullopt;
  Slot slot{as_in_reply};
  for (auto [reply, text] : replies) {
    if (!context_fits(slot, *text)) continue;
    size_t at = 0;
    while (!starts_with_folding_case(std::string_view(context).substr(at), kLineBreak)) ++at;
    std::string before = context.substr(0, at);
    return NearMiss{reply_place(loaded, *reply) +
                        " fits it but for its *LF*, which became a line break when the file was "
                        "loaded, while the context's *LF* stays as written",
                    "a context cannot hold a line break; end it before the *LF*" +
                        (before.size() > 1 ? ": " + quoted(before) : std::string())};
  }
  return std::nullopt;
}

// A part of the context that a reply token of the reply stood for.
struct StoodFor {
  std::string_view token;
  size_t begin = 0, end = 0;  // in the context
};

const TokenInfo* reply_token_at(std::string_view text) {
  for (const TokenInfo& token : kTokens)
    if (token.phase == TokenPhase::Reply && text.starts_with(token.text)) return &token;
  return nullptr;
}

// Whether `compared` from `i` on matches the start of `text` from `j` on
// when each reply token of `text` may stand for any part of it; `path` gets
// what each token stood for. `failed` remembers the places tried in vain.
bool matches_with_tokens(std::string_view compared, std::string_view text, size_t i, size_t j,
                         std::vector<bool>& failed, std::vector<StoodFor>& path) {
  if (i == compared.size()) return true;
  if (j == text.size()) return false;
  size_t place = i * (text.size() + 1) + j;
  if (failed[place]) return false;
  if (const TokenInfo* token = reply_token_at(text.substr(j))) {
    for (size_t end = i; end <= compared.size(); ++end) {
      if (!matches_with_tokens(compared, text, end, j + token->text.size(), failed, path)) continue;
      path.insert(path.begin(), StoodFor{token->text, i, end});
      return true;
    }
  } else if (to_capital(compared[i]) == to_capital(text[j]) &&
             matches_with_tokens(compared, text, i + 1, j + 1, failed, path)) {
    return true;
  }
  failed[place] = true;
  return false;
}

// A token's insertion written into the context, as the screen shows the
// reply ("Monday it is" where the reply holds "*Keyword* it is"): contexts
// are compared with the reply as loaded, before its tokens are filled in.
std::optional<NearMiss> token_written_out(const LoadedKb& loaded, const Replies& replies,
                                          const std::string& context) {
  std::string_view compared = std::string_view(context).substr(0, context.size() - 1);
  for (auto [reply, text] : replies) {
    std::string_view start = std::string_view(*text).substr(0, kLastTemplateUsed);
    if (start.find('*') == std::string_view::npos || !reply_token_at(start.substr(start.find('*'))))
      continue;
    std::vector<bool> failed((compared.size() + 1) * (start.size() + 1), false);
    std::vector<StoodFor> path;
    if (!matches_with_tokens(compared, start, 0, 0, failed, path)) continue;
    // Most of the context must be the reply's own words: a token at the
    // start of a reply would otherwise stand for any context at all.
    size_t stood_for = 0;
    for (const StoodFor& part : path) stood_for += part.end - part.begin;
    if (stood_for * 2 > compared.size()) continue;
    auto written = [&](const StoodFor& part) {
      return compared.substr(part.begin, part.end - part.begin);
    };
    auto differs = std::find_if(path.begin(), path.end(),
                                [&](const StoodFor& part) { return written(part) != part.token; });
    if (differs == path.end()) continue;
    std::string mended;
    size_t at = 0;
    for (const StoodFor& part : path) {
      mended += std::string(compared.substr(at, part.begin - at)) + std::string(part.token);
      at = part.end;
    }
    mended += std::string(compared.substr(at)) + context.back();
    std::string stood = written(*differs).empty() ? "nothing" : quoted(written(*differs));
    return NearMiss{reply_place(loaded, *reply) + " fits it but for its token " +
                        std::string(differs->token) + ", where the context has " + stood +
                        ": a context is compared with the reply as loaded, before its tokens "
                        "are filled in",
                    "write the token as the reply has it: " + quoted(mended)};
  }
  return std::nullopt;
}

// The reply the context comes nearest to, a few slips of the keys away.
std::optional<NearMiss> nearest_text(const LoadedKb& loaded, const Replies& replies,
                                     const std::string& context) {
  std::string_view compared = std::string_view(context).substr(0, context.size() - 1);
  if (compared.size() > kLastTemplateUsed) compared = compared.substr(0, kLastTemplateUsed);
  size_t most = std::max<size_t>(1, compared.size() / kCharactersPerSlip);
  const KbLine* nearest = nullptr;
  std::string_view nearest_start;
  size_t fewest = most + 1;
  for (auto [reply, text] : replies) {
    std::string_view start = std::string_view(*text).substr(0, kLastTemplateUsed);
    std::optional<StartDistance> near = distance_to_start(compared, start, fewest - 1);
    if (!near || near->edits == 0) continue;
    nearest = reply, nearest_start = start.substr(0, near->length), fewest = near->edits;
    if (fewest == 1) break;
  }
  if (!nearest) return std::nullopt;
  return NearMiss{reply_place(loaded, *nearest) + " comes nearest: it has " +
                      difference(compared, nearest_start, "the context"),
                  "copy the reply's text as loaded; only capitals and small letters may differ"};
}

std::optional<NearMiss> near_miss(const LoadedKb& loaded, const Replies& replies,
                                  const std::string& context) {
  if (auto miss = line_break_copied(loaded, replies, context)) return miss;
  if (auto miss = token_written_out(loaded, replies, context)) return miss;
  return nearest_text(loaded, replies, context);
}

}  // namespace

void explain_unreachable_contexts(const LoadedKb& loaded, std::vector<Diagnostic>& findings) {
  std::optional<Replies> replies;
  for (Diagnostic& finding : findings) {
    if (finding.caused_by != 0 || finding.severity != Severity::Error) continue;
    auto topic = std::find_if(loaded.topics.begin(), loaded.topics.end(),
                              [&](const TopicLines& t) { return t.context_line == finding.line; });
    int index = static_cast<int>(topic - loaded.topics.begin());
    if (topic == loaded.topics.end() || index >= loaded.kb.topic_count) continue;
    if (!loaded.kb.topics[index].context || finding.message != unreachable_message(loaded, index))
      continue;
    if (!replies) replies = replies_of(loaded);
    if (auto miss = near_miss(loaded, *replies, *loaded.kb.topics[index].context)) {
      finding.message += "; " + miss->message;
      finding.hint = miss->hint;
    }
  }
}

namespace {

// An hour of each part of the day, which *timeofday* names.
constexpr int kHoursOfTheDay[] = {9, 15, 21};

bool holds_time_of_day(std::string_view bytes) {
  for (TokenId id : {TokenId::TimeOfDayCapitals, TokenId::TimeOfDaySmall})
    if (bytes.find(token_text(id)) != std::string_view::npos) return true;
  return false;
}

// "in the morning", "in the morning and in the evening".
std::string parts_of_day(const std::vector<int>& hours) {
  std::string text;
  for (size_t i = 0; i < hours.size(); ++i)
    text += std::string(i == 0 ? "" : " and ") + "in the " +
            std::string(time_of_day_word(hours[i], false));
  return text;
}

}  // namespace

void check_contexts_by_time_of_day(const LoadedKb& loaded, std::vector<Diagnostic>& findings) {
  if (!holds_time_of_day(loaded.bytes)) return;
  // The replies whose text changes with the hour, as each hour loads them.
  std::vector<const std::string*> varying;  // their texts as loaded now
  std::vector<std::vector<std::string>> at_hour(std::size(kHoursOfTheDay));
  for (const KbLine& line : loaded.lines) {
    const std::string* text = reply_template(loaded, line);
    if (!text || !holds_time_of_day(line.text)) continue;
    varying.push_back(text);
    for (size_t h = 0; h < std::size(kHoursOfTheDay); ++h) {
      std::string expanded(line.text);
      expand_load_tokens(expanded, kHoursOfTheDay[h]);
      at_hour[h].push_back(std::move(expanded));
    }
  }
  // The other replies are the same at every hour.
  std::vector<std::string_view> steady;
  for (std::string_view text : reply_templates(loaded.kb))
    if (std::none_of(varying.begin(), varying.end(),
                     [&](const std::string* v) { return v->data() == text.data(); }))
      steady.push_back(text);
  const int topics = loaded.kb.topic_count;
  std::vector<std::vector<int>> fits_at(static_cast<size_t>(topics));  // hours, by topic
  for (int i = 0; i < topics; ++i) {
    const Slot& context = loaded.kb.topics[i].context;
    if (!context) continue;
    for (size_t h = 0; h < std::size(kHoursOfTheDay); ++h)
      if (std::any_of(at_hour[h].begin(), at_hour[h].end(),
                      [&](const std::string& t) { return context_fits(context, t); }))
        fits_at[static_cast<size_t>(i)].push_back(kHoursOfTheDay[h]);
    // Worked out only where the hour could matter.
    std::vector<int>& hours = fits_at[static_cast<size_t>(i)];
    if (!hours.empty() && hours.size() < std::size(kHoursOfTheDay) &&
        begins_a_reply(context, steady))
      hours.assign(std::begin(kHoursOfTheDay), std::end(kHoursOfTheDay));
  }
  const size_t all = std::size(kHoursOfTheDay);
  for (int i = 0; i < topics; ++i) {
    const std::vector<int>& hours = fits_at[static_cast<size_t>(i)];
    if (hours.empty() || hours.size() == all) continue;
    const std::string when = parts_of_day(hours);
    const std::string hint =
        "a reply's *timeofday* is expanded as the file is loaded, and the context is compared "
        "with that; end the context before the word it gives";
    const std::string& context = *loaded.kb.topics[i].context;
    bool fits_now = begins_a_reply(loaded.kb.topics[i].context, reply_templates(loaded.kb));
    if (fits_now) {
      warning(findings, loaded.topics[i].context_line,
              "context " + quoted(context) + " of topic " + topic_name(loaded, i) +
                  " fits a reply only when the program starts " + when +
                  ", when that reply's *timeofday* reads so",
              hint);
      continue;
    }
    for (Diagnostic& finding : findings) {
      if (finding.line != loaded.topics[i].context_line || finding.caused_by != 0 ||
          finding.message != unreachable_message(loaded, i))
        continue;
      finding.message += "; it fits only when the program starts " + when +
                         ", when a reply's *timeofday* reads so";
      finding.hint = hint;
    }
  }
}

}  // namespace mirdlek
