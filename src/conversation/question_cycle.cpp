#include "conversation/question_cycle.h"

#include "conversation/shutdown.h"

namespace mirdlek {
void question_cycle(Session&) { terminate(); }  // placeholder
void say_farewell(Session&) { terminate(); }
}  // namespace mirdlek
