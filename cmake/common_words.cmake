# The common-word lists that `mirdlek-kb check` reads as evidence that a
# phrase is found inside longer words: SCOWL's (Debian's scowl), each size's
# words at that size as their rank. Size 10 is the words every speaker
# uses; up to 50 those of a spelling dictionary. Past it come words few
# questions hold (JAMB, RHINO, IMPALE), which are no evidence. The tool
# reads them where they are installed; the web page ships them beside its
# checker, so that both give the same findings.
set(MIRDLEK_SCOWL_FOLDER /usr/share/dict/scowl/)
set(MIRDLEK_SCOWL_SIZES 10 20 35 40 50)
set(MIRDLEK_SCOWL_LISTS english-words. american-words.)
