// A conversation's sources in the working folder, as the program and the
// browser edition run it: the knowledge base read from "mirdlek.dat" at
// start-up, the log appended to "mirdlek.log".
#pragma once

#include "conversation/run.h"
#include "workdir/knowledge_base_file.h"
#include "workdir/log_file.h"

namespace mirdlek {

constexpr const char* kKnowledgeBaseFile = "mirdlek.dat";
constexpr const char* kLogFile = "mirdlek.log";

struct WorkingFolder {
  KnowledgeBaseFile knowledge_base{kKnowledgeBaseFile};
  LogFile log{kLogFile};

  RunSources sources() {
    RunSources sources;
    sources.loader = &knowledge_base;
    sources.log = &log;
    return sources;
  }
};

}  // namespace mirdlek
