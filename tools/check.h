// `mirdlek-kb check`: what the program will silently do differently from
// what the author of a knowledge base most likely meant.
#pragma once

#include <vector>

#include "diagnostic.h"
#include "loaded_kb.h"

namespace mirdlek {

// The two texts that the program itself gives as replies.
constexpr const char* kExhaustedReply =
    "I have no further information on that subject available\r\n";
constexpr const char* kFarewellReply = "Thankyou for using the Korvath Ansobel.\n\n";

// Every finding, the sample questions' included, sorted by line.
std::vector<Diagnostic> check_kb(const LoadedKb& loaded);

}  // namespace mirdlek
