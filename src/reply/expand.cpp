#include "reply/expand.h"

namespace mirdlek {
void expand_template(Conversation& state, Console&, std::string_view t) { state.reply_text = t; }  // placeholder
}  // namespace mirdlek
