// The knowledge base as a file of the working folder, "mirdlek.dat": opened
// at start-up, read once, closed.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "conversation/run.h"

namespace mirdlek {

class KnowledgeBaseFile : public KnowledgeBaseLoader {
 public:
  explicit KnowledgeBaseFile(std::string path) : path_(std::move(path)) {}

  // False when the name holds no readable regular file. Opening without
  // blocking keeps a FIFO of that name from hanging the start; a folder
  // opens but cannot be read, so it is turned away like a missing file.
  bool open() override;
  // Reads the greeting block, the no-match blocks and the topics, then
  // closes the file.
  void load(KnowledgeBase& kb, int hour, const std::function<void()>& take_signals) override;

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string path_;
  std::unique_ptr<std::FILE, Closer> file_;  // open from open() to the end of load()
};

}  // namespace mirdlek
