// Planning both sides of a tape on the benchmark lists: the listing up to
// a stop count, the best plans and the exact count, with nothing written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_lists.h"
#include "core/sides.h"
#include "text/song_list_reader.h"

namespace {

using reelcalc::PlanSink;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_bench::load;

// Counts the plans and ends the search after `stop` of them, as the
// report's stop count would.
class CountingSink : public PlanSink {
 public:
  explicit CountingSink(std::int64_t stop) : stop_(stop) {}
  bool take(Subset a, const int*, int count_a, TimeValue total_a, Subset b, const int*, int count_b,
            TimeValue total_b) override {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    benchmark::DoNotOptimize(count_a + count_b);
    benchmark::DoNotOptimize(total_a + total_b);
    return ++count_ != stop_;
  }
  std::int64_t count() const { return count_; }

 private:
  std::int64_t stop_;
  std::int64_t count_ = 0;
};

enum class Question { kList, kBest, kCount };

// A list to measure: a file of bench/lists, with its window replaced when
// max_time > 0.
struct Source {
  std::string name;
  TimeValue min_time = 0, max_time = 0;
  bool no_tables = false;  // without the tables of pairs: the slower exact methods
  // How the count goes: the cheapest of its table and the halves, or one way.
  reelcalc::PlanCountMethod count_by = reelcalc::PlanCountMethod::kCheapest;
};

// stop: the listing's stop count (0: the list's own); best: N for kBest.
void BM_Sides(benchmark::State& state, const Source& source, Question question, std::int64_t stop,
              std::int64_t best) {
  SongList list = load(source.name);
  if (list.number_of_songs < 0) {
    state.SkipWithError(("cannot read bench/lists/" + source.name + ".txt").c_str());
    return;
  }
  if (source.max_time > 0) {
    list.MinTime = source.min_time;
    list.MaxTime = source.max_time;
  }
  if (stop == 0) stop = list.stop_after_combo;
  reelcalc::SidesLimits limits;
  // Room for the last row of pairs and the tables of single totals that the
  // slower methods use, not for every row of pairs nor the count's table.
  if (source.no_tables) limits.table_bytes = std::size_t{4} << 20;
  std::int64_t found = 0;
  std::string count;
  for (auto _ : state) {
    CountingSink sink(stop);
    switch (question) {
      case Question::kList:
        reelcalc::search_plans(list, sink, limits);
        break;
      case Question::kBest:
        reelcalc::best_plans(list, best, sink, limits);
        break;
      case Question::kCount:
        count = reelcalc::count_plans(list, limits, nullptr, source.count_by).decimal();
        break;
    }
    found = sink.count();
  }
  if (question == Question::kCount) {
    state.SetLabel(count + " plans");
  } else {
    state.counters["plans"] = static_cast<double>(found);
  }
}

void add(const std::string& title, const Source& source, Question question, std::int64_t stop = 0,
         std::int64_t best = 0) {
  std::string name = source.name;
  if (source.max_time > 0) {
    name += "@" + std::to_string(source.min_time) + ".." + std::to_string(source.max_time);
  }
  if (source.no_tables) name += "/no_tables";
  switch (source.count_by) {
    case reelcalc::PlanCountMethod::kCheapest:
      break;
    case reelcalc::PlanCountMethod::kTable:
      name += "/by_table";
      break;
    case reelcalc::PlanCountMethod::kHalves:
      name += "/by_halves";
      break;
    case reelcalc::PlanCountMethod::kWalk:
      name += "/by_walk";
      break;
  }
  benchmark::RegisterBenchmark(("Sides/" + title + "/" + name).c_str(), BM_Sides, source, question,
                               stop, best)
      ->Unit(benchmark::kMillisecond);
}

void register_all() {
  // The deep lists carry a stop count of 1000.
  for (const char* name : {"deep32", "deep40", "deep60", "deep99"}) {
    add("List", {name}, Question::kList);
  }
  // tape99 under a window that ends at 60:00: the largest tables meant to fit.
  for (const Source& source : {Source{"tape40"}, Source{"tape99"}, Source{"tape99", 3300, 3600}}) {
    add("List1000", source, Question::kList, 1000);
    add("Best10", source, Question::kBest, 0, 10);
    add("Best1000", source, Question::kBest, 0, 1000);
    add("Count", source, Question::kCount);
  }
  // A window of 10:00 to 999:00: the tables need only the totals the songs can make.
  add("Best10", {"dense20"}, Question::kBest, 0, 10);
  add("Count", {"dense20"}, Question::kCount);
  add("Count", {"tape99", 600, 59940}, Question::kCount);
  add("Count", {"deep40"}, Question::kCount);
  add("Count", {"tape24"}, Question::kCount);
  add("Count", {"tape28"}, Question::kCount);
  // The slower exact methods, for comparison, and where they serve: sides of
  // 85:00 to 90:00 on 99 songs need more memory for the pairs than allowed.
  add("List1000", {"tape99", 5100, 5400}, Question::kList, 1000);
  add("Best10", {"tape99", 5100, 5400}, Question::kBest, 0, 10);
  add("Count", {"tape99", 5100, 5400}, Question::kCount);
  for (const char* name : {"deep40", "tape40"}) {
    add("List1000", {name, 0, 0, true}, Question::kList, 1000);
  }
  add("Best10", {"tape24", 0, 0, true}, Question::kBest, 0, 10);
  add("Count", {"tape24", 0, 0, true}, Question::kCount);
  // Both sides of an open reel, where the count's table of pairs of side
  // totals grows large: 28 pieces on sides of 135:00 to 140:00 (the halves,
  // against the table and the walk of the listing), 40 on sides of 175:00
  // to 180:00 (the table; the halves would need 3^20 cells a half).
  using Method = reelcalc::PlanCountMethod;
  for (Method method : {Method::kCheapest, Method::kTable, Method::kWalk}) {
    Source reel28{"reel28"};
    reel28.count_by = method;
    add("Count", reel28, Question::kCount);
  }
  add("Count", {"reel40"}, Question::kCount);
  // The edge of the table of 64-bit cells (the halves serve it), and sides
  // that must be nearly full (the table's band).
  add("Count", {"edge31"}, Question::kCount);
  for (Method method : {Method::kCheapest, Method::kHalves}) {
    Source full40{"full40"};
    full40.count_by = method;
    add("Count", full40, Question::kCount);
  }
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
