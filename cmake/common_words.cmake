# The common-word lists that `mirdlek-kb check` reads as evidence that a
# phrase is found inside longer words: SCOWL's size 10 (Debian's scowl),
# the words every speaker uses. Its larger sizes bring in words few
# questions hold (JAMB, RHINO, IMPALE), which are no evidence. The tool
# reads them where they are installed; the web page ships them beside its
# checker, so that both give the same findings.
set(MIRDLEK_COMMON_WORD_RANK 10)
set(MIRDLEK_COMMON_WORD_FILES
    /usr/share/dict/scowl/english-words.${MIRDLEK_COMMON_WORD_RANK}
    /usr/share/dict/scowl/american-words.${MIRDLEK_COMMON_WORD_RANK})
