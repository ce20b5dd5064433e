// Where a text written by hand departs from the text it was copied from,
// told the way an author reads it: a mark left out or added, or a word
// written otherwise.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirdlek {

// How near `copy` comes to the start of `original`, capitals and small
// letters taken as equal: the fewest single-letter edits (as edit_distance
// counts them) that turn `copy` into some start of `original`, and the
// length of that start. None when more than `most` edits are needed.
struct StartDistance {
  size_t edits = 0;
  size_t length = 0;  // of the start of `original`
};
std::optional<StartDistance> distance_to_start(std::string_view copy, std::string_view original,
                                               size_t most);

// What `original` has where `copy` differs from it, for a message that
// names `original` first: `a comma after "pounds" that the context lacks`,
// `"always" where the context has "alwyas"`. `copy_name` names the copy.
std::string difference(std::string_view copy, std::string_view original,
                       std::string_view copy_name);

}  // namespace mirdlek
