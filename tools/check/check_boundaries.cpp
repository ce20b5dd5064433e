#include "check/check_boundaries.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "check/check_phrases.h"
#include "check/check_support.h"
#include "console/ascii.h"
#include "conversation/question_cycle.h"
#include "conversation/topic_matching.h"
#include "kb/display.h"
#include "kb/kb_navigation.h"
#include "sample_questions.h"

namespace mirdlek {

namespace {

// Longer words named in one finding, the commonest.
constexpr size_t kWordsShown = 3;
// The commonest words holding a phrase that are tried with the matcher: a
// phrase of a letter or two is inside thousands of words.
constexpr size_t kHoldersTried = 64;
// Questions asked of the matcher in one check, at most: enough for every
// phrase of a realistic file many times over, and a bound on a file of
// hundreds of topics whose phrases are a letter or two.
constexpr int kQuestionsAsked = 20000;
// Rank of the words the knowledge base itself uses: its own questions and
// replies are the likeliest words of the questions it will be asked.
constexpr int kOwnWordRank = 0;

bool is_word_letter(char c) {
  return is_capital_letter(c) || c == '\'';
}

// The words of a text in capitals: runs of letters and apostrophes, without
// the tokens (*KEYWORD*), which are never typed.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool in_token = false;
  auto end_word = [&] {
    if (!word.empty() && !in_token) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char capital = to_capital(text[i]);
    if (is_word_letter(capital)) {
      if (word.empty()) in_token = i > 0 && text[i - 1] == '*';
      word += capital;
    } else {
      end_word();
    }
  }
  end_word();
  return words;
}

// A single word of letters without a blank after it: found at the start
// of longer words too, and inside them and at their ends unless a blank
// stands before it. A blank after it keeps it to the ends of words; one
// before it keeps it out of the words it ends, but also from the very start
// of a question, which does not begin with a blank.
struct OpenPhrase {
  int topic = 0;
  int number = kKeywordPhrase;
  std::string word;         // the phrase without its blank
  bool open_start = false;  // no blank before it: found inside words too
};

std::optional<OpenPhrase> open_phrase(int topic, const NumberedPhrase& phrase) {
  std::string_view word = phrase.text;
  if (word.ends_with(' ')) return std::nullopt;
  OpenPhrase open{topic, phrase.number, "", true};
  if (word.starts_with(' ')) open.open_start = false, word.remove_prefix(1);
  if (word.empty() || !std::all_of(word.begin(), word.end(), is_word_letter)) return std::nullopt;
  open.word = word;
  return open;
}

// A word a question may hold, and how common it is.
struct PoolWord {
  std::string text;
  int rank = 0;  // kOwnWordRank, or the word list's
  int uses = 0;  // in the knowledge base's own texts
};

// Commonest first: the file's own words by how often it uses them, then the
// word list's by rank, then the shorter.
bool commoner(const PoolWord& a, const PoolWord& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  if (a.uses != b.uses) return a.uses > b.uses;
  if (a.text.size() != b.text.size()) return a.text.size() < b.text.size();
  return a.text < b.text;
}

// Words in capitals, sorted and without repeats, looked up by halving.
class WordSet {
 public:
  explicit WordSet(std::vector<std::string> words) : words_(std::move(words)) {
    std::sort(words_.begin(), words_.end());
    words_.erase(std::unique(words_.begin(), words_.end()), words_.end());
  }
  bool holds(const std::string& word) const {
    return std::binary_search(words_.begin(), words_.end(), word);
  }

 private:
  std::vector<std::string> words_;
};

void add_words(std::vector<std::string>& words, std::string_view text) {
  for (std::string& word : words_of(text)) words.push_back(std::move(word));
}

// The words of the file's replies and sample questions, by how often it
// uses them, then the list's not among them: commonest first.
std::vector<PoolWord> word_pool(const LoadedKb& loaded, const CommonWords& common) {
  std::unordered_map<std::string, int> uses;
  auto count_words = [&uses](std::string_view text) {
    for (std::string& word : words_of(text)) ++uses[std::move(word)];
  };
  for (const KbLine& line : loaded.lines)
    if (const std::string* text = reply_template(loaded, line)) count_words(*text);
  for_each_sample_question(loaded,
                           [&](const SampleQuestion& sample) { count_words(sample.typed); });
  std::vector<PoolWord> pool;
  for (auto& [word, count] : uses) pool.push_back({word, kOwnWordRank, count});
  std::sort(pool.begin(), pool.end(), commoner);
  for (const CommonWord& word : common.words()) {  // commonest first already
    if (word.rank > kCommonestRank) break;         // the rarer: add_rarer_compounds
    if (!uses.count(word.text)) pool.push_back({word.text, word.rank, 0});
  }
  return pool;
}

// The open phrases in a tree of their letters, so that every word of the
// pool is read once for all of them. Each node is small (first child, next
// sibling), as a file may hold thousands of phrases.
class PhraseTrie {
 public:
  explicit PhraseTrie(const std::vector<OpenPhrase>& phrases) : nodes_(1) {
    for (size_t id = 0; id < phrases.size(); ++id) {
      int node = 0;
      for (char c : phrases[id].word) node = child_made(node, c);
      ends_.push_back({id, nodes_[static_cast<size_t>(node)].first_end});
      nodes_[static_cast<size_t>(node)].first_end = static_cast<int>(ends_.size());
    }
  }

  // Calls found(phrase id, position) for each phrase held in `word`.
  template <typename Found>
  void each_inside(std::string_view word, Found found) const {
    for (size_t start = 0; start < word.size(); ++start) {
      int node = 0;
      for (size_t at = start; at < word.size(); ++at) {
        node = child(node, word[at]);
        if (node == 0) break;
        for (int end = nodes_[static_cast<size_t>(node)].first_end; end != 0;
             end = ends_[static_cast<size_t>(end - 1)].next)
          found(ends_[static_cast<size_t>(end - 1)].phrase, start);
      }
    }
  }

 private:
  struct Node {
    char letter = 0;
    int first_child = 0;   // 0: none (the root is no one's child)
    int next_sibling = 0;  // 0: none
    int first_end = 0;     // 1 + index into ends_ of a phrase ending here, or 0
  };
  struct End {
    size_t phrase;
    int next;  // as first_end
  };

  int child(int node, char letter) const {
    for (int c = nodes_[static_cast<size_t>(node)].first_child; c != 0;
         c = nodes_[static_cast<size_t>(c)].next_sibling)
      if (nodes_[static_cast<size_t>(c)].letter == letter) return c;
    return 0;
  }

  int child_made(int node, char letter) {
    if (int found = child(node, letter)) return found;
    int made = static_cast<int>(nodes_.size());
    nodes_.push_back({letter, 0, nodes_[static_cast<size_t>(node)].first_child, 0});
    nodes_[static_cast<size_t>(node)].first_child = made;
    return made;
  }

  std::vector<Node> nodes_;
  std::vector<End> ends_;
};

// The rarer words of the larger list are evidence only for a phrase of a
// topic without context, which every question reaches, and only where the
// file itself writes the longer word as two, the phrase and the rest, in
// the texts of another topic ("the gear box" where GEAR is a topic of its
// own): the file speaks of the thing elsewhere, and questions will write
// it as one word too.
class TwoWordForms {
 public:
  // `firsts`: the words of the phrases asked about, sorted; only pairs that
  // begin with one of them are kept.
  TwoWordForms(const LoadedKb& loaded, std::vector<std::string> firsts)
      : loaded_(loaded), firsts_(std::move(firsts)) {
    for (const KbLine& line : loaded.lines)
      if (const std::string* text = reply_template(loaded, line)) add(*text, line.topic);
    for_each_sample_question(
        loaded, [&](const SampleQuestion& sample) { add(sample.typed, sample.topic); });
  }

  // The longer words the file writes as two, the phrase and a rest, in
  // another topic's texts; none for a phrase of a topic with a context.
  std::vector<std::string> compounds(const OpenPhrase& phrase) const {
    std::vector<std::string> words;
    if (loaded_.kb.topics[phrase.topic].context) return words;
    auto found = rests_.find(phrase.word);
    if (found == rests_.end()) return words;
    for (const auto& [rest, topic] : found->second) {
      std::string word = phrase.word + rest;
      if (topic != phrase.topic && std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(std::move(word));
    }
    return words;
  }

 private:
  // Each two words of letters with one blank between them in the text, with
  // the topic that writes them (-1 for a greeting or no-match reply).
  void add(std::string_view text, int topic) {
    std::string capitals = in_capitals(text);
    auto letters_end = [&](size_t at) {
      while (at < capitals.size() && capitals[at] >= 'A' && capitals[at] <= 'Z') ++at;
      return at;
    };
    for (size_t at = 0; at < capitals.size();) {
      size_t end = letters_end(at);
      bool starts_word = end > at && (at == 0 || !is_word_letter(capitals[at - 1]));
      bool wanted =
          starts_word && std::binary_search(firsts_.begin(), firsts_.end(),
                                            std::string_view(capitals).substr(at, end - at));
      if (wanted && end < capitals.size() && capitals[end] == ' ') {
        size_t next_end = letters_end(end + 1);
        bool ends_word = next_end == capitals.size() || !is_word_letter(capitals[next_end]);
        if (next_end > end + 1 && ends_word)
          rests_[capitals.substr(at, end - at)].emplace_back(
              capitals.substr(end + 1, next_end - end - 1), topic);
      }
      at = end > at ? end : at + 1;
    }
  }

  const LoadedKb& loaded_;
  std::vector<std::string> firsts_;
  // By first word, each word that follows it, with the topic that writes them.
  std::unordered_map<std::string, std::vector<std::pair<std::string, int>>> rests_;
};

// Where a phrase stands in a longer word, as far as its blanks let it.
enum class Place { Outside, Inside, End };

// Inside: followed by more letters, where a blank before it does not keep
// it out. End: ending the word after other letters, where no blank before
// it keeps it out.
Place place_in(const OpenPhrase& phrase, std::string_view word, size_t at) {
  bool ends_word = at + phrase.word.size() == word.size();
  if (!ends_word && (at == 0 || phrase.open_start)) return Place::Inside;
  if (ends_word && at > 0 && phrase.open_start) return Place::End;
  return Place::Outside;
}

// Endings that keep a word what it was: an author who writes PRINT means
// PRINTS, PRINTED, PRINTER'S and PRINTING too. Short words take only the
// inflections, which cannot make another word of them (OFF is not meant in
// OFFER, nor ON in ONLY). Endings that often do (-Y: PART and PARTY, -AL:
// SIGN and SIGNAL) are none.
constexpr std::string_view kInflections[] = {"S", "ES", "'S", "ED", "ING", "REN"};
constexpr std::string_view kDerivations[] = {"ER",   "ERS",  "EST",  "LY",    "FUL",
                                             "NESS", "LESS", "MENT", "ATION", "ION"};
constexpr size_t kShortestInflected = 3;
constexpr size_t kShortestDerived = 4;
// Endings one after another: REPEAT-ED-LY.
constexpr int kEndingsInARow = 2;

bool is_ending(std::string_view text, size_t stem_length) {
  auto among = [text](const auto& endings) {
    return std::find(std::begin(endings), std::end(endings), text) != std::end(endings);
  };
  if (stem_length >= kShortestInflected && among(kInflections)) return true;
  return stem_length >= kShortestDerived && among(kDerivations);
}

bool only_endings(std::string_view rest, size_t stem_length, int left) {
  if (rest.empty()) return true;
  if (left == 0) return false;
  for (size_t cut = 1; cut <= rest.size(); ++cut)
    if (is_ending(rest.substr(0, cut), stem_length) &&
        only_endings(rest.substr(cut), stem_length, left - 1))
      return true;
  return false;
}

// The forms in -EN and -N that English makes of a few words alone: the
// ending makes another word of most (LIST and LISTEN, LAW and LAWN), so it
// is no ending of its own.
struct IrregularForm {
  std::string_view word;
  std::string_view form;
};
constexpr IrregularForm kIrregularForms[] = {
    {"BEAT", "BEATEN"},  {"BITE", "BITTEN"},      {"BLOW", "BLOWN"},
    {"DRAW", "DRAWN"},   {"DRIVE", "DRIVEN"},     {"EAT", "EATEN"},
    {"FALL", "FALLEN"},  {"FORGIVE", "FORGIVEN"}, {"FORGOT", "FORGOTTEN"},
    {"GIVE", "GIVEN"},   {"GOT", "GOTTEN"},       {"GROW", "GROWN"},
    {"HIDE", "HIDDEN"},  {"KNOW", "KNOWN"},       {"MISTAKE", "MISTAKEN"},
    {"MOW", "MOWN"},     {"OX", "OXEN"},          {"PROVE", "PROVEN"},
    {"RIDE", "RIDDEN"},  {"RISE", "RISEN"},       {"SEE", "SEEN"},
    {"SEW", "SEWN"},     {"SHAKE", "SHAKEN"},     {"SHOW", "SHOWN"},
    {"SOW", "SOWN"},     {"STRIVE", "STRIVEN"},   {"TAKE", "TAKEN"},
    {"THROW", "THROWN"}, {"WRITE", "WRITTEN"},
};

// Whether `word` is `stem` with endings, its last letter doubled (PINNED),
// its E dropped (HIRING) or its Y turned to I (CARRIED) as English spells it,
// or one of its irregular forms (TAKEN), with endings after it too.
bool is_form_of(std::string_view stem, std::string_view word) {
  if (stem.empty()) return false;
  for (const IrregularForm& irregular : kIrregularForms)
    if (irregular.word == stem && word.starts_with(irregular.form) &&
        only_endings(word.substr(irregular.form.size()), stem.size(), kEndingsInARow))
      return true;
  std::string doubled = std::string(stem) + stem.back();
  std::string_view dropped = stem.substr(0, stem.size() - 1);
  std::string y_to_i = std::string(dropped) + "I";
  auto with_endings = [&](std::string_view base) {
    return word.size() > base.size() && word.starts_with(base) &&
           only_endings(word.substr(base.size()), stem.size(), kEndingsInARow);
  };
  if (with_endings(stem) || with_endings(doubled)) return true;
  if (stem.back() == 'E' && with_endings(dropped)) return true;
  return stem.back() == 'Y' && with_endings(y_to_i);
}

// Words a question with the phrase is surely meant for: the topic's own
// (its phrases, replies and sample questions) and every topic's phrases,
// whose being taken by an earlier topic is a finding of its own.
class MeantWords {
 public:
  explicit MeantWords(const LoadedKb& loaded)
      : loaded_(loaded), own_words_(static_cast<size_t>(loaded.kb.topic_count)) {}

  bool meant(const OpenPhrase& phrase, const std::string& word) {
    if (holds_longer_phrase(phrase, word) || phrase_words().holds(word)) return true;
    std::optional<WordSet>& own = own_words_[static_cast<size_t>(phrase.topic)];
    if (!own) own = topic_words(phrase.topic);
    return own->holds(word);
  }

 private:
  // GIGABYTES holds GIG, but also the topic's longer phrase GIGABYTE: the
  // question goes to the same topic either way.
  bool holds_longer_phrase(const OpenPhrase& phrase, std::string_view word) const {
    for (std::string_view other : findable_phrases(loaded_.kb.topics[phrase.topic])) {
      std::string_view core = trimmed(other);
      if (core.size() > phrase.word.size() && word.find(core) != std::string_view::npos)
        return true;
    }
    return false;
  }

  const WordSet& phrase_words() {
    if (!phrase_words_) {
      std::vector<std::string> words;
      for (int topic = 0; topic < loaded_.kb.topic_count; ++topic)
        for (std::string_view phrase : findable_phrases(loaded_.kb.topics[topic]))
          add_words(words, phrase);
      phrase_words_.emplace(std::move(words));
    }
    return *phrase_words_;
  }

  WordSet topic_words(int topic) const {
    std::vector<std::string> words;
    for (const Slot& response : loaded_.kb.topics[topic].responses)
      if (response) add_words(words, *response);
    for_each_sample_question(loaded_, [&](const SampleQuestion& sample) {
      if (sample.topic == topic) add_words(words, sample.typed);
    });
    return WordSet(std::move(words));
  }

  const LoadedKb& loaded_;
  std::optional<WordSet> phrase_words_;            // every topic's, once asked for
  std::vector<std::optional<WordSet>> own_words_;  // by topic, once asked for
};

// What the program answers to the words of the pool, each asked right
// after a reply that a topic's context fits (the context itself), once for
// each word and context: a short phrase is inside thousands of words, and
// the phrases of a file share them.
class WordAsker {
 public:
  WordAsker(const KnowledgeBase& kb, const std::vector<PoolWord>& pool) : kb_(kb), pool_(pool) {}

  // Whether as many questions as a check may ask have been asked.
  bool spent() const { return asked_ >= kQuestionsAsked; }

  // Whether the word, asked after the phrase's context, is answered by that
  // phrase of its topic.
  bool answered_by(const OpenPhrase& phrase, size_t word) {
    const Slot& slot = kb_.topics[phrase.topic].context;
    std::string_view context = slot ? std::string_view(*slot) : std::string_view();
    auto known = answers_.find(context);
    if (known == answers_.end()) known = answers_.emplace(std::string(context), Answers()).first;
    Answers& answers = known->second;
    auto answer = answers.find(word);
    if (answer == answers.end()) {
      answer = answers.emplace(word, ask(context, pool_[word].text)).first;
      ++asked_;
    }
    return answer->second == answer_code(phrase.topic, phrase.number);
  }

 private:
  static constexpr int kNoTopic = -1;

  static int answer_code(int topic, int phrase) {
    return topic * (kAliasCapacity + 1) + phrase - kKeywordPhrase;
  }

  // The word is asked with a blank before it, as it stands after another
  // word of a question.
  int ask(std::string_view context, const std::string& word) {
    UnderstoodLine question = understand_line(" " + in_small_letters(word));
    if (question.farewell) return kNoTopic;
    if (!index_) index_.emplace(kb_);
    std::optional<TopicChoice> chosen =
        choose_topic(kb_, *index_, context, question.search_text, question.question_text);
    return chosen ? answer_code(chosen->topic, chosen->found.phrase) : kNoTopic;
  }

  const KnowledgeBase& kb_;
  const std::vector<PoolWord>& pool_;
  std::optional<PhraseIndex> index_;  // built when the first word is asked
  // By word of the pool, the answer; only the words asked, as the pool is
  // large and few of its words hold a phrase.
  using Answers = std::unordered_map<size_t, int>;
  std::map<std::string, Answers, std::less<>> answers_;  // by context
  int asked_ = 0;
};

struct Inside {
  size_t word;  // in the pool
  size_t at;    // where the phrase begins in it
  Place place;
};

// The words, commonest first, that a phrase is found in and answers.
struct Holders {
  std::vector<std::string> inside;  // marked: "[ring]tone"
  std::vector<std::string> ends;    // marked: "b[ring]"
};

std::string listed(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// A blank after the phrase keeps it out of the words it begins or stands
// inside; only one before it keeps it out of those it ends, and that also
// keeps it from the very start of a question.
void report_holders(const LoadedKb& loaded, const OpenPhrase& phrase, const Holders& held,
                    Findings& out) {
  const std::string& stored = *phrase_slot(loaded.kb.topics[phrase.topic], phrase.number);
  std::string what = phrase_kind(phrase.number) + " " + quoted(stored) + " of topic " +
                     topic_name(loaded, phrase.topic);
  std::string both_blanks = "\" " + escape_text(phrase.word) + " \"";
  int line = phrase_line(loaded, phrase.topic, phrase.number);
  std::string message = what +
                        " is found inside longer words, and takes the questions that hold them: " +
                        listed(held.inside);
  std::string hint =
      "write it with a blank after it, \"" + escape_text(stored) + " \", so that it ends a word";
  if (!held.ends.empty()) {
    message +=
        "; a blank after it would not keep it out of the words it ends: " + listed(held.ends);
    hint += "; only a blank before it too, " + both_blanks +
            ", keeps it out of those, and that also keeps it from the very start of a question";
  }
  warning(out, line, message, hint + "; add the longer words meant as aliases");
  out.back().mend = LineMend{
      "Write \"" + stored + " \" with a blank after it",
      std::string(phrase.number == kKeywordPhrase ? "" : "*ALIAS* ") + "\"" + stored + " \""};
}

// The phrases of the topics that answer which stand open at an end, in
// file order.
std::vector<OpenPhrase> open_phrases(const KnowledgeBase& kb) {
  std::vector<OpenPhrase> phrases;
  for (int topic = 0; topic < kb.topic_count; ++topic) {
    if (!topic_has_responses(kb, topic)) continue;
    for (const NumberedPhrase& phrase : findable_numbered(kb.topics[topic]))
      if (auto open = open_phrase(topic, phrase)) phrases.push_back(*open);
  }
  return phrases;
}

// The words of the phrases that a longer word may begin, sorted: those of
// topics without a context.
std::vector<std::string> compound_firsts(const LoadedKb& loaded, const std::vector<OpenPhrase>& phrases) {
  std::vector<std::string> firsts;
  for (const OpenPhrase& phrase : phrases)
    if (!loaded.kb.topics[phrase.topic].context) firsts.push_back(phrase.word);
  std::sort(firsts.begin(), firsts.end());
  return firsts;
}

}  // namespace

// The rarer words of the larger list that a phrase begins with, as
// TwoWordForms finds them: after the commonest in the pool, and after the
// other words each phrase is found in.
void add_rarer_compounds(const LoadedKb& loaded, const CommonWords& common,
                         const std::vector<OpenPhrase>& phrases, std::vector<PoolWord>& pool,
                         std::vector<std::vector<Inside>>& inside) {
  std::vector<std::string> firsts = compound_firsts(loaded, phrases);
  if (firsts.empty()) return;
  const TwoWordForms two_words(loaded, std::move(firsts));
  std::unordered_map<std::string, size_t> added;  // word, its place in the pool
  for (size_t id = 0; id < phrases.size(); ++id) {
    for (std::string& word : two_words.compounds(phrases[id])) {
      std::optional<int> rank = common.rank_of(word);
      if (!rank || *rank <= kCommonestRank || inside[id].size() == kHoldersTried) continue;
      auto [place, is_new] = added.emplace(word, pool.size());
      if (is_new) pool.push_back({std::move(word), *rank, 0});
      inside[id].push_back({place->second, 0, Place::Inside});
    }
  }
}

bool asks_rarer_words(const LoadedKb& loaded) {
  std::vector<OpenPhrase> phrases = open_phrases(loaded.kb);
  std::vector<std::string> firsts = compound_firsts(loaded, phrases);
  if (firsts.empty()) return false;
  const TwoWordForms two_words(loaded, std::move(firsts));
  return std::any_of(phrases.begin(), phrases.end(),
                     [&](const OpenPhrase& phrase) { return !two_words.compounds(phrase).empty(); });
}

std::vector<Diagnostic> boundary_findings(const LoadedKb& loaded, const CommonWords& common) {
  const KnowledgeBase& kb = loaded.kb;
  std::vector<OpenPhrase> phrases = open_phrases(kb);
  Findings out;
  if (phrases.empty()) return out;

  std::vector<PoolWord> pool = word_pool(loaded, common);
  // Each phrase's holders, commonest first, as many as will be tried.
  std::vector<std::vector<Inside>> inside(phrases.size());
  const PhraseTrie trie(phrases);
  for (size_t w = 0; w < pool.size(); ++w)
    trie.each_inside(pool[w].text, [&](size_t id, size_t at) {
      std::vector<Inside>& holders = inside[id];
      if (holders.size() == kHoldersTried) return;
      Place place = place_in(phrases[id], pool[w].text, at);
      if (place == Place::Outside || (!holders.empty() && holders.back().word == w)) return;
      holders.push_back({w, at, place});
    });

  add_rarer_compounds(loaded, common, phrases, pool, inside);

  WordAsker asker(kb, pool);
  MeantWords meant(loaded);
  for (size_t id = 0; id < phrases.size(); ++id) {
    const OpenPhrase& phrase = phrases[id];
    const std::vector<Inside>& holders = inside[id];
    Holders held;
    for (const Inside& holder : holders) {
      if (asker.spent()) break;
      std::vector<std::string>& shown = holder.place == Place::End ? held.ends : held.inside;
      if (shown.size() == kWordsShown) continue;
      const std::string& word = pool[holder.word].text;
      if (is_form_of(phrase.word, word) || meant.meant(phrase, word)) continue;
      if (!asker.answered_by(phrase, holder.word)) continue;
      shown.push_back(
          marked(in_small_letters(word), {phrase.number, holder.at, phrase.word.size()}));
      if (held.inside.size() == kWordsShown && held.ends.size() == kWordsShown) break;
    }
    if (!held.inside.empty()) report_holders(loaded, phrase, held, out);
  }
  return out;
}

}  // namespace mirdlek
