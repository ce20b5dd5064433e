// The knowledge base of the worked example: greetings, a no-match reply, a
// topic with an alias, and a follow-up topic that answers only right after
// the topic's first response. The loader's tests read it into tables, the
// conversation's tests hold a conversation with it.
#pragma once

namespace mirdlek::test_support {

inline constexpr const char* kWorkedExample =
    "; opening lines\n"
    "2\n"
    "Hello. How can I help you?\n"
    "; second greeting still to come\n"
    "NOMATCH\n"
    "1\n"
    "I am not sure I follow you.\n"
    "\n"
    "PRINTER\n"
    "*ALIAS* \" PRINTS \"\n"
    "; end of aliases\n"
    "2\n"
    "Is the printer switched on?\n"
    "Is the cable plugged in?\n"
    "Is the printer switched on?\n"
    "YES\n"
    "1\n"
    "Then try printing a test page.\n";

}  // namespace mirdlek::test_support
