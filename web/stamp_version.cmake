# Writes the page (index.html) and its service worker (sw.js) into the
# output folder with the build's version in them: a hash of every file of
# the page, so that any change is a new version. Each program file is asked
# for with that version in its address, so no cache on the way can give a
# page one build's script and another's module, and a new service worker
# comes with every build.
#
#   cmake -DOUT=build/web -DSOURCE=web -P web/stamp_version.cmake
file(GLOB served RELATIVE ${OUT} ${OUT}/*)
list(REMOVE_ITEM served index.html sw.js)
list(SORT served)

set(fingerprint "")
foreach(template index.html sw.js)
  file(SHA256 ${SOURCE}/${template} hash)
  string(APPEND fingerprint "${template} ${hash}\n")
endforeach()
foreach(name IN LISTS served)
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND fingerprint "${name} ${hash}\n")
endforeach()
string(SHA256 PAGE_VERSION "${fingerprint}")
string(SUBSTRING ${PAGE_VERSION} 0 16 PAGE_VERSION)

# The page and the knowledge bases beside it keep their plain names (a host
# may put another knowledge base there); everything else carries the version.
set(PAGE_FILES "'index.html'")
foreach(name IN LISTS served)
  if(name MATCHES "\\.dat$")
    string(APPEND PAGE_FILES ", '${name}'")
  else()
    string(APPEND PAGE_FILES ", '${name}?v=${PAGE_VERSION}'")
  endif()
endforeach()

# The page as it is served: without its comments and indentation, which
# no visitor reads and every visitor would wait for. The comments go from
# the markup, the style sheet and the script's lines that are comments
# alone; nothing else is touched.
function(remove_spans text open close out)
  string(LENGTH "${close}" close_length)
  set(kept "")
  string(FIND "${text}" "${open}" start)
  while(start GREATER -1)
    string(SUBSTRING "${text}" 0 ${start} before)
    string(APPEND kept "${before}")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "${close}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "index.html: ${open} without ${close}")
    endif()
    math(EXPR end "${end} + ${close_length}")
    string(SUBSTRING "${text}" ${end} -1 text)
    string(FIND "${text}" "${open}" start)
  endwhile()
  set(${out} "${kept}${text}" PARENT_SCOPE)
endfunction()

file(READ ${SOURCE}/index.html page)
remove_spans("${page}" "<!--" "-->" page)
string(FIND "${page}" "<style>" style_start)
string(FIND "${page}" "</style>" style_end)
string(SUBSTRING "${page}" 0 ${style_start} before_style)
math(EXPR style_length "${style_end} - ${style_start}")
string(SUBSTRING "${page}" ${style_start} ${style_length} style)
string(SUBSTRING "${page}" ${style_end} -1 after_style)
remove_spans("${style}" "/*" "*/" style)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" before_style "${before_style}")
set(page "${before_style}${style}${after_style}")
string(REGEX REPLACE "\n[ \t]+" "\n" page "${page}")
string(REGEX REPLACE "\n\n+" "\n" page "${page}")
file(CONFIGURE OUTPUT ${OUT}/index.html CONTENT "${page}" @ONLY)
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
