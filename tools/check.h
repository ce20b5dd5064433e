// `mirdlek-kb check`: what the program will silently do differently from
// what the author of a knowledge base most likely meant.
#pragma once

#include <vector>

#include "conversation/question_cycle.h"
#include "diagnostic.h"
#include "loaded_kb.h"

namespace mirdlek {

// The two texts that the program itself gives as replies.
constexpr std::string_view kExhaustedReply = kNothingLeftReply;
constexpr std::string_view kFarewellReply = kThankYouReply;

// Every finding, the sample questions' included, sorted by line.
std::vector<Diagnostic> check_kb(const LoadedKb& loaded);

}  // namespace mirdlek
