#include "check/text_difference.h"

#include <algorithm>
#include <vector>

#include "console/ascii.h"
#include "kb/display.h"

namespace mirdlek {

namespace {

bool same_letter(char a, char b) {
  return to_capital(a) == to_capital(b);
}

bool is_word_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
}

// The names of the marks an author leaves out or adds while copying.
std::string mark_name(char c) {
  switch (c) {
    case ',':
      return "a comma";
    case '.':
      return "a full stop";
    case '!':
      return "an exclamation mark";
    case '?':
      return "a question mark";
    case ';':
      return "a semicolon";
    case ':':
      return "a colon";
    case '-':
      return "a hyphen";
    case ' ':
      return "a blank";
    default:
      return "";
  }
}

// The word that ends where `text` ends, for "after ..." in a message.
std::string_view last_word(std::string_view text) {
  while (!text.empty() && !is_word_character(text.back())) text.remove_suffix(1);
  size_t start = text.size();
  while (start > 0 && is_word_character(text[start - 1])) --start;
  return text.substr(start);
}

std::string place_after(std::string_view before) {
  std::string_view word = last_word(before);
  return word.empty() ? "at the start" : "after " + quoted(word);
}

}  // namespace

std::optional<StartDistance> distance_to_start(std::string_view copy, std::string_view original,
                                               size_t most) {
  // A start more than `most` edits away lies outside the band of `most`
  // cells on either side of the diagonal, so only the band is worked out,
  // a row at a time (three rows, for the swap of neighbours).
  const size_t kFar = copy.size() + original.size() + most + 1;
  size_t width = std::min(original.size(), copy.size() + most);
  std::vector<size_t> two_up(width + 1, kFar), up(width + 1, kFar), row(width + 1, kFar);
  for (size_t j = 0; j <= std::min(width, most); ++j) up[j] = j;
  for (size_t i = 1; i <= copy.size(); ++i) {
    std::fill(row.begin(), row.end(), kFar);
    size_t from = i > most ? i - most : 0;
    size_t to = std::min(width, i + most);
    if (from == 0) row[0] = i, from = 1;
    for (size_t j = from; j <= to; ++j) {
      size_t best = std::min({up[j] + 1, row[j - 1] + 1,
                              up[j - 1] + (same_letter(copy[i - 1], original[j - 1]) ? 0 : 1)});
      if (i > 1 && j > 1 && same_letter(copy[i - 1], original[j - 2]) &&
          same_letter(copy[i - 2], original[j - 1]))
        best = std::min(best, two_up[j - 2] + 1);
      row[j] = best;
    }
    std::swap(two_up, up);
    std::swap(up, row);
  }
  // Of equally near starts, the one closest to the copy's length.
  std::optional<StartDistance> best;
  auto apart = [&](size_t j) { return j > copy.size() ? j - copy.size() : copy.size() - j; };
  for (size_t j = 0; j <= width; ++j) {
    size_t edits = up[j];
    if (edits > most) continue;
    if (!best || edits < best->edits || (edits == best->edits && apart(j) < apart(best->length)))
      best = StartDistance{edits, j};
  }
  return best;
}

std::string difference(std::string_view copy, std::string_view original,
                       std::string_view copy_name) {
  size_t same_start = 0;
  while (same_start < copy.size() && same_start < original.size() &&
         same_letter(copy[same_start], original[same_start]))
    ++same_start;
  size_t same_end = 0;
  while (same_start + same_end < copy.size() && same_start + same_end < original.size() &&
         same_letter(copy[copy.size() - 1 - same_end], original[original.size() - 1 - same_end]))
    ++same_end;
  std::string_view in_copy = copy.substr(same_start, copy.size() - same_end - same_start);
  std::string_view in_original =
      original.substr(same_start, original.size() - same_end - same_start);
  std::string_view before = copy.substr(0, same_start);
  if (in_copy.empty() && in_original.size() == 1 && !mark_name(in_original[0]).empty())
    return mark_name(in_original[0]) + " " + place_after(before) + " that " +
           std::string(copy_name) + " lacks";
  if (in_original.empty() && in_copy.size() == 1 && !mark_name(in_copy[0]).empty())
    return "no " + mark_name(in_copy[0]).substr(mark_name(in_copy[0]).find(' ') + 1) + " " +
           place_after(before) + ", where " + std::string(copy_name) + " has one";
  // Whole words on either side, so that the author sees which they are.
  size_t start = same_start;
  while (start > 0 && is_word_character(copy[start - 1])) --start;
  size_t copy_end = copy.size() - same_end, original_end = original.size() - same_end;
  while (copy_end < copy.size() && is_word_character(copy[copy_end])) ++copy_end, ++original_end;
  return quoted(original.substr(start, original_end - start)) + " where " + std::string(copy_name) +
         " has " + quoted(copy.substr(start, copy_end - start));
}

}  // namespace mirdlek
