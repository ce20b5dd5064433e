#pragma once

#include <memory>

#include "console/backend.h"

namespace mirdlek {

// The backend for a real run: the terminal when standard input and output
// are terminals, plain streams for whichever of them is not.
std::unique_ptr<ConsoleBackend> make_system_backend();

}  // namespace mirdlek
