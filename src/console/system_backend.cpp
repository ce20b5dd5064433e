#include "console/system_backend.h"

#include "console/memory_backend.h"

namespace mirdlek {
std::unique_ptr<ConsoleBackend> make_system_backend() { return std::make_unique<MemoryBackend>(); }  // placeholder
}  // namespace mirdlek
