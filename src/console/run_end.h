#pragma once

namespace mirdlek {

// Thrown to end a run at once, from wherever it stands: by end_run (a
// farewell, the last no-match reply, *BYE*, a knowledge base that cannot
// be read), by the console when the keys have run out, and by a backend
// when the run must stop (an ending signal, a closed terminal, the visitor
// leaving the page, a tool that has seen what it asked for). It carries
// nothing, and every end it makes has exit status 0. A conversation's
// outermost frame, converse, catches it and returns as from any other end;
// a tool that drives the console without a conversation (the key debugger,
// the line editor's fuzzer) catches it around its own loop. Unwinding
// closes the log and the files on the way out; the front end then restores
// the display.
struct RunEnded {};

}  // namespace mirdlek
