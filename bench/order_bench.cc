// Plans that keep a shape on the benchmark lists: the best ten of 99 songs
// in the list's order on C90 sides, the count of 40 songs in order on
// four-hour sides, and the best of sides made of whole ranges and pins,
// each asked of the core as the report asks it, nothing written.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_lists.h"
#include "core/questions.h"
#include "text/song_list_reader.h"

namespace {

using reelcalc::BlockSink;
using reelcalc::SearchRequest;
using reelcalc::SongList;
using reelcalc::Subset;
using reelcalc::TimeValue;
using reelcalc_bench::load;

class CountingSink : public BlockSink {
 public:
  bool take(Subset subset, const int*, int count, int, TimeValue total) override {
    benchmark::DoNotOptimize(subset);
    benchmark::DoNotOptimize(count + total);
    ++count_;
    return true;
  }
  bool take(Subset a, const int*, int count_a, TimeValue total_a, Subset b, const int*, int count_b,
            TimeValue total_b) override {
    benchmark::DoNotOptimize(a | b);
    benchmark::DoNotOptimize(count_a + count_b + total_a + total_b);
    ++count_;
    return true;
  }
  std::int64_t count() const { return count_; }

 private:
  std::int64_t count_ = 0;
};

void BM_Shaped(benchmark::State& state, const std::string& name, SearchRequest request) {
  const SongList list = load(name);
  if (list.number_of_songs < 0) {
    state.SkipWithError(("cannot read bench/lists/" + name + ".txt").c_str());
    return;
  }
  request.sides = true;
  std::string answer;
  std::int64_t blocks = 0;
  for (auto _ : state) {
    CountingSink sink;
    answer =
        reelcalc::answer_question(list, request, request.best, reelcalc::SearchMethod::kFast, sink);
    blocks = sink.count();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["blocks"] = static_cast<double>(blocks);
  state.SetLabel(answer.empty() ? std::to_string(blocks) + " plans" : answer + " plans");
}

SearchRequest asked(SearchRequest::Question question, std::int64_t best = 0) {
  SearchRequest request;
  request.question = question;
  request.best = best;
  return request;
}

SearchRequest in_order(SearchRequest request) {
  request.constraints.in_order = true;
  return request;
}

SearchRequest albums_and_pins(SearchRequest request) {
  for (int first = 1; first <= 91; first += 10)
    request.constraints.together.push_back({first, first + 8});
  request.constraints.side_a.push_back({99, 99});
  return request;
}

using Question = SearchRequest::Question;

// 99 songs in order, C90 sides: under 50 ms.
BENCHMARK_CAPTURE(BM_Shaped, order99_in_order_best10, std::string("order99"),
                  in_order(asked(Question::kBest, 10)))
    ->Unit(benchmark::kMillisecond);
// 40 songs of 20:00 to 40:00 in order on four-hour sides: within 60 s
// (count_bench.py times the whole run with its memory).
BENCHMARK_CAPTURE(BM_Shaped, hours40_in_order_count, std::string("hours40"),
                  in_order(asked(Question::kCount)))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Shaped, order99_in_order_count, std::string("order99"),
                  in_order(asked(Question::kCount)))
    ->Unit(benchmark::kMillisecond);
// Ten ranges of nine songs kept together and song 99 on side A: the
// search over the groups, with the sides told apart.
BENCHMARK_CAPTURE(BM_Shaped, order99_together_pinned_best10, std::string("order99"),
                  albums_and_pins(asked(Question::kBest, 10)))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
