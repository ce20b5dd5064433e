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

configure_file(${SOURCE}/index.html ${OUT}/index.html @ONLY)
configure_file(${SOURCE}/sw.js ${OUT}/sw.js @ONLY)
