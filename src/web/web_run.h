// The page's run of the reelcalc program: what `reelcalc NAME ARGS...`
// writes, run in a folder that holds only the file NAME.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/output.h"

namespace reelcalc {

// An Output that keeps what it is given in pieces of about kFlushAt bytes,
// so that a report of hundreds of megabytes is never copied to grow.
class PiecesOutput : public Output {
 public:
  PiecesOutput() : Output(InChunks{}) {}
  bool flush() override;
  // The pieces, in order; call flush() first.
  const std::vector<std::string>& pieces() const { return pieces_; }
  std::size_t size() const;

 protected:
  void pass_on_full_buffer() override { flush(); }
  void pass_on_long_piece(std::string_view bytes) override { pieces_.emplace_back(bytes); }

 private:
  std::vector<std::string> pieces_;
};

struct WebRunResult {
  int status = 0;
  PiecesOutput standard_output;
  std::string standard_error;
  // The bytes of the file the last /o= names, as it is after the run;
  // empty without /o=.
  PiecesOutput report;
};

// Runs reelcalc with `name` as its first argument and `args` after it, in a
// fresh folder of the in-memory file system that holds only the file `name`
// (its folders made as needed) with the bytes `list`; "-" is standard input
// instead, holding `list`. Standard output is no terminal. The folder, the
// report files and the playlists the run made are gone when it returns;
// `result` is fresh.
void run_in_folder(const std::string& name, const std::string& list,
                   const std::vector<std::string>& args, WebRunResult& result);

}  // namespace reelcalc
