/*
 * Joins a fixed kind word to an entry's number; the index is not range-checked, so a slot of -1
 * comes out as "alias 0".
 */
#include "kb/numbering.h"

namespace mirdlek {

namespace {

std::string numbered(const char* what, int index) {
  return std::string(what) + " " + std::to_string(entry_number(index));
}

}  // namespace

std::string topic_number_name(int topic) {
  return numbered("topic", topic);
}

std::string greeting_name(int slot) {
  return numbered("greeting", slot);
}

std::string nomatch_name(int slot) {
  return numbered("no-match reply", slot);
}

std::string alias_name(int slot) {
  return numbered("alias", slot);
}

std::string response_name(int slot) {
  return numbered("response", slot);
}

}  // namespace mirdlek
