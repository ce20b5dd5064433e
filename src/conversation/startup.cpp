#include "conversation/startup.h"

#include "conversation/question_cycle.h"

namespace mirdlek {
void start_up(Session& session) { question_cycle(session); }  // placeholder
}  // namespace mirdlek
