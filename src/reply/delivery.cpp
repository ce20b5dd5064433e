#include "reply/delivery.h"

namespace mirdlek {
void deliver_reply(Session& s, std::string_view t) { s.console.console_print(t); }  // placeholder
}  // namespace mirdlek
