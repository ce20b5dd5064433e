# Writes the checker's common-word list for the page: for each of SCOWL's
# sizes (cmake/common_words.cmake), a line "@SIZE" and then the words of
# each of its lists at that size, one a line, as the tool reads them.
#
#   cmake -DROOT=. -DOUT=build/common-words.txt -P web/join_word_lists.cmake
include(${ROOT}/cmake/common_words.cmake)
file(WRITE ${OUT} "")
foreach(size IN LISTS MIRDLEK_SCOWL_SIZES)
  file(APPEND ${OUT} "@${size}\n")
  foreach(list IN LISTS MIRDLEK_SCOWL_LISTS)
    file(READ ${MIRDLEK_SCOWL_FOLDER}${list}${size} words)
    file(APPEND ${OUT} "${words}")
  endforeach()
endforeach()
