/*
 * Opens a regular file as a stdio stream that one load() uses up.
 */
#include "workdir/knowledge_base_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "knowledge/loader.h"
#include "workdir/posix_io.h"

namespace mirdlek {

bool KnowledgeBaseFile::open() {
  file_.reset();
  OpenedFile file = open_without_blocking(path_, O_RDONLY | O_CLOEXEC);
  if (file.fd < 0) return false;
  if (!S_ISREG(file.info.st_mode)) {
    ::close(file.fd);
    return false;
  }
  file_.reset(::fdopen(file.fd, "r"));
  // The stream owns the descriptor only when fdopen succeeds, so a failure must close it here.
  if (!file_) ::close(file.fd);
  return file_ != nullptr;
}

void KnowledgeBaseFile::load(KnowledgeBase& kb, int hour,
                             const std::function<void()>& take_signals) {
  if (!file_) return;
  KbReader reader(file_.get());
  reader.call_every_lines(take_signals);
  load_greetings(reader, kb, hour);
  // Continues from where load_greetings left the shared reader, so the order matters.
  load_topics(reader, kb, hour);
  file_.reset();
}

}  // namespace mirdlek
