// How every tool names the entries of a knowledge base: topics, greetings,
// no-match replies, aliases and responses are numbered from 1, in file
// order within their table or topic, the way an author counts the lines of
// a block. The tables themselves are indexed from 0.
#pragma once

#include <string>

namespace mirdlek {

constexpr int entry_number(int index) {
  return index + 1;
}

std::string topic_number_name(int topic);  // "topic 1"
std::string greeting_name(int slot);       // "greeting 1"
std::string nomatch_name(int slot);        // "no-match reply 1"
std::string alias_name(int slot);          // "alias 1"
std::string response_name(int slot);       // "response 1"

}  // namespace mirdlek
