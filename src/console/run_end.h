#pragma once

namespace mirdlek {

// Thrown to end the run: by terminate, and by the console when the keyboard
// is gone (end of input, a closed terminal, an ending signal). Only
// run_consultant, the outermost frame of a run, catches it; unwinding closes
// the log and restores the terminal on the way out.
struct RunEnded {};

}  // namespace mirdlek
