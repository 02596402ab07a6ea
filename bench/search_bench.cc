// The combination search and the report writer alone, on the benchmark
// lists: no process start, no file system, no report text unless asked.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "bench_lists.h"
#include "cli/fd_output.h"
#include "core/best_fit.h"
#include "core/combination_count.h"
#include "core/listing.h"
#include "core/questions.h"
#include "text/report.h"
#include "text/song_list_reader.h"
#include "text/write_report.h"

namespace {

using reelcalc::CombinationSink;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_bench::load;

// Counts the qualifying subsets and applies the stop count, as the report
// would, without writing anything.
class CountingSink : public CombinationSink {
 public:
  explicit CountingSink(std::int64_t stop) : stop_(stop) {}
  bool take(Subset subset, const int*, int count, int, TimeValue RunTime) override {
    benchmark::DoNotOptimize(subset);
    benchmark::DoNotOptimize(count);
    benchmark::DoNotOptimize(RunTime);
    return ++count_ != stop_;
  }
  std::int64_t count() const { return count_; }

 private:
  std::int64_t stop_;
  std::int64_t count_ = 0;
};

template <bool kFast>
void BM_Search(benchmark::State& state, const std::string& name, TimeValue gap) {
  SongList list = load(name);
  if (gap != 0) list = reelcalc::with_gaps(list, gap);
  if (list.number_of_songs < 0) {
    state.SkipWithError(("cannot read bench/lists/" + name + ".txt").c_str());
    return;
  }
  std::int64_t found = 0;
  for (auto _ : state) {
    CountingSink sink(list.stop_after_combo);
    if (kFast) {
      reelcalc::search_combinations(list, sink);
    } else {
      reelcalc::walk_all_subsets(list, sink);
    }
    found = sink.count();
  }
  state.counters["combinations"] = static_cast<double>(found);
  state.counters["per_second"] =
      benchmark::Counter(static_cast<double>(found), benchmark::Counter::kIsIterationInvariantRate);
}

// The whole of write_report, with its report written to /dev/null: the
// search together with the writer.
void BM_Report(benchmark::State& state, const std::string& name, bool short_format) {
  SongList list = load(name);
  reelcalc::RunSettings settings;
  settings.short_format = short_format;
  settings.input_file = "SONGS.TXT";
  settings.output_file = "OUT.TXT";
  int fd = ::open("/dev/null", O_WRONLY);
  for (auto _ : state) {
    reelcalc::FdOutput console(fd), report(fd);
    reelcalc::write_report(list, settings, console, report);
    report.flush();
    console.flush();
  }
  ::close(fd);
}

// The best fit alone, into a sink that only counts.
void BM_Best(benchmark::State& state, const std::string& name, std::int64_t best) {
  SongList list = load(name);
  for (auto _ : state) {
    CountingSink sink(0);
    reelcalc::best_combinations(list, best, sink);
    benchmark::DoNotOptimize(sink.count());
  }
}

// The exact count alone; without room for the halves, where the count
// over totals does not serve it goes by the fast search.
void BM_Count(benchmark::State& state, const std::string& name, bool halves) {
  SongList list = load(name);
  const std::size_t halves_bytes = halves ? reelcalc::kCombinationHalvesBytes : 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reelcalc::count_combinations(
        list, reelcalc::SearchMethod::kFast, reelcalc::kDefaultCountCells, halves_bytes));
  }
}

void register_all() {
  // The plain walk only where it takes seconds, not minutes.
  for (const char* name : {"tape20", "tape24", "dense18", "dense20"}) {
    benchmark::RegisterBenchmark((std::string("PlainWalk/") + name).c_str(), BM_Search<false>,
                                 std::string(name), TimeValue{0})
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* name : {"tape20", "tape24", "tape28", "tape28b", "dense18", "dense20", "deep32",
                           "deep40", "deep60", "deep99", "deep32all", "stars28", "empty28"}) {
    benchmark::RegisterBenchmark((std::string("FastSearch/") + name).c_str(), BM_Search<true>,
                                 std::string(name), TimeValue{0})
        ->Unit(benchmark::kMillisecond);
  }
  // Four seconds between songs, against FastSearch on the same lists.
  for (const char* name : {"tape28", "tape28b", "dense20", "deep60", "deep99"}) {
    benchmark::RegisterBenchmark((std::string("FastSearch/gap4/") + name).c_str(), BM_Search<true>,
                                 std::string(name), TimeValue{4})
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Best/tape28b/10", BM_Best, std::string("tape28b"), 10)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Best/deep99/1000", BM_Best, std::string("deep99"), 1000)
      ->Unit(benchmark::kMillisecond);
  // dips40 and days40 span more than the count over totals takes: songs
  // far below zero, a window of days. dips40 by the fast search too, which
  // the count took before the halves.
  for (const char* name : {"tape28b", "tape99", "empty28", "dips40", "days40"}) {
    benchmark::RegisterBenchmark((std::string("Count/") + name).c_str(), BM_Count,
                                 std::string(name), true)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("Count/dips40/fast_search", BM_Count, std::string("dips40"), false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/tape28/short", BM_Report, std::string("tape28"), true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/tape28b/short", BM_Report, std::string("tape28b"), true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Report/dense20/long", BM_Report, std::string("dense20"), false)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  register_all();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
