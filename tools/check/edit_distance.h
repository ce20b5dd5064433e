// How far apart two words are, counted in slips of the keys.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirdlek {

// The number of single-letter edits (insert, delete, replace, or swap of
// neighbours) that turn `a` into `b`.
size_t edit_distance(std::string_view a, std::string_view b);

}  // namespace mirdlek
