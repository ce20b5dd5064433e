// A typed question as the question cycle prepares it for matching.
#pragma once

#include <string>
#include <string_view>

namespace mirdlek {

// What the line editor keeps of a typed line: control codes are ignored
// keys, and the 71st character ends the line and is lost.
std::string typed_line(std::string_view keys);
// BYE, QUIT or EXIT, in any letter case, and nothing else on the line.
bool is_farewell_word(std::string_view line);
// The normalised line with the one blank that the cycle appends.
std::string prepared_question(std::string_view line);
// The question with a to z turned to capitals: the text phrases are sought in.
std::string search_text_of(std::string_view question);

}  // namespace mirdlek
