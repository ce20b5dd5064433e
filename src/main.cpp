// mirdlek: a scripted text-mode consultant. Arguments are ignored.
#include "conversation/run.h"
#include "mirdlek_version.h"
#include "terminal/system_backend.h"

namespace {

// The version the program carries. It takes no arguments, so no option
// prints it; `strings mirdlek` or a packager's tools find it here.
[[gnu::used]] constexpr char kIdentification[] = "mirdlek " MIRDLEK_VERSION;

}  // namespace

int main() {
  auto backend = mirdlek::make_system_backend();
  mirdlek::run_consultant(*backend);
  return 0;
}
