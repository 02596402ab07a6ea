// The page's run of the reelcalc program: what `reelcalc NAME ARGS...`
// writes, run over a folder in memory that holds only the file NAME.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "port/memory_env.h"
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

// The page's folder for a run of reelcalc on `name`: an environment in
// memory whose current folder, kPageFolder, holds only the file `name`
// (its folders made as needed) with the bytes `list`, or for "-" nothing,
// with `list` on standard input instead. Beside it stand only /tmp and
// /dev/null, as on any system. Standard output is no terminal nor a file a
// report could name, as for a program whose output goes into a pipe.
class PageFolder final : public MemoryEnv {
 public:
  static constexpr const char* kPageFolder = "/reelcalc-run";

  PageFolder(const std::string& name, const std::string& list);
  int standard_output() override { return kNoHandle; }
};

// Runs reelcalc with `name` as its first argument and `args` after it over
// `folder`, made for `name`, which keeps what the run made; the songs' files
// are not looked for, since they stand on the user's disk. The report
// file is created in the folder as the program creates it, but its bytes go
// to the result, which the page hands back: a file just created empty
// holds exactly what is written to it. `result` is fresh.
void run_in(PageFolder& folder, const std::string& name, const std::vector<std::string>& args,
            WebRunResult& result);

// Runs reelcalc as run_in does, over a fresh PageFolder that is gone when
// it returns, with all the run made in it.
void run_in_folder(const std::string& name, const std::string& list,
                   const std::vector<std::string>& args, WebRunResult& result);

}  // namespace reelcalc
