// mirdlek: a scripted text-mode consultant. Arguments are ignored.
#include "conversation/run.h"
#include "mirdlek_version.h"
#include "terminal/system_backend.h"
#include "workdir/working_folder.h"

namespace {

// The version the program carries. It takes no arguments, so no option
// prints it; `strings mirdlek` or a packager's tools find it here.
[[gnu::used]] constexpr char kIdentification[] = "mirdlek " MIRDLEK_VERSION;

}  // namespace

// One conversation in the working folder, on the terminal (or the plain
// streams): the terminal is restored as the run ends, whatever ends it.
int main() {
  auto backend = mirdlek::make_system_backend();
  mirdlek::Console console(*backend);
  mirdlek::WorkingFolder folder;
  mirdlek::RunSources sources = folder.sources();
  mirdlek::converse(console, sources);
  backend->finish(console.screen());
  return 0;
}
