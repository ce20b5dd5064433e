// mirdlek: a scripted text-mode consultant. Arguments are ignored.
#include "terminal/system_backend.h"
#include "conversation/run.h"

int main() {
  auto backend = mirdlek::make_system_backend();
  mirdlek::run_consultant(*backend);
  return 0;
}
