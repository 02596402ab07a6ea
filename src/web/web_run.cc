#include "web/web_run.h"

#include <new>
#include <string>
#include <vector>

#include "run/run_sequence.h"
#include "text/notices.h"
#include "text/options.h"

#ifndef REELCALC_VERSION
#define REELCALC_VERSION "unknown"
#endif

// The program's run sequence over the page's folder in memory: the same
// steps, with the console and standard error kept in memory, so that every
// byte the program would write can be handed back.
namespace reelcalc {
namespace {

// The console, standard error and the report in memory.
class MemoryStreams final : public RunStreams {
 public:
  explicit MemoryStreams(WebRunResult& result) : result_(result) {}
  Output& console() override { return result_.standard_output; }
  void error(std::string_view line) override { result_.standard_error += line; }
  Output& report_file(int) override { return result_.report; }

 private:
  WebRunResult& result_;
};

// The name the last report option among `args` names, or "" for none.
// Each argument alone says whether it names a report file, whatever the
// others hold.
std::string last_report_name(const std::vector<std::string>& args, bool* named) {
  std::string name;
  *named = false;
  for (const std::string& arg : args) {
    Options one;
    std::string ignored;
    parse_options({arg}, one, ignored);
    if (!one.reports.empty()) {
      name = one.reports.back().name;
      *named = true;
    }
  }
  return name;
}

}  // namespace

bool PiecesOutput::flush() {
  if (size_ != 0) pieces_.emplace_back(data_.get(), size_);
  size_ = 0;
  return error_ == 0;
}

std::size_t PiecesOutput::size() const {
  std::size_t n = 0;
  for (const std::string& piece : pieces_) n += piece.size();
  return n;
}

PageFolder::PageFolder(const std::string& name, const std::string& list) {
  add_folder("/tmp");
  add_folder("/dev");
  add_device("/dev/null");
  add_folder(kPageFolder);
  set_current_folder(kPageFolder);
  if (name == "-") {
    set_standard_input(list);
    return;
  }
  // An absolute name stands outside the folder, where the page has put
  // nothing.
  if (name.empty() || name[0] == '/') return;
  // Every folder on the way, as mkdir -p makes them where nothing stands;
  // then the list, created as the program creates a file, so that a name
  // that cannot be a file (one that ends in '/') is none.
  for (std::size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    const std::string folder = name.substr(0, slash);
    if (!has(folder)) add_folder(folder);
  }
  int error = 0;
  const int handle = create_or_empty(name, &error);
  if (handle == kNoHandle) return;
  write_all(handle, list);
  close(handle);
}

void run_in(PageFolder& folder, const std::string& name, const std::vector<std::string>& args,
            WebRunResult& result) {
  MemoryStreams streams(result);
  RunFacts facts;
  facts.version = REELCALC_VERSION;
  // The folder holds only the list; the songs stand on the user's disk.
  facts.songs_visible = false;
  std::vector<std::string> all_args{name};
  all_args.insert(all_args.end(), args.begin(), args.end());
  try {
    result.status = run_sequence(all_args, facts, folder, streams);
  } catch (const std::bad_alloc&) {
    result.standard_error += error_line("out of memory");
    result.status = 1;
  }
  result.standard_output.flush();
  result.report.flush();
  // A report always has its head, so an empty one was written to no file:
  // the last report file is then as the run left it (it could not be made,
  // or it is the list itself).
  bool named = false;
  const std::string report = last_report_name(args, &named);
  if (named && result.report.pieces().empty() &&
      folder.info(report).kind == FileInfo::Kind::kRegular) {
    result.report.write(folder.bytes(report));
    result.report.flush();
  }
}

void run_in_folder(const std::string& name, const std::string& list,
                   const std::vector<std::string>& args, WebRunResult& result) {
  PageFolder folder(name, list);
  run_in(folder, name, args, result);
}

}  // namespace reelcalc
