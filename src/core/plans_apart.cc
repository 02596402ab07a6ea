#include "core/plans_apart.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace reelcalc {
namespace {

// A fixed row of bits.
class Bits {
 public:
  Bits() = default;
  explicit Bits(std::size_t size) : size_(size), words_((size + 63) / 64, 0) {}

  std::size_t size() const { return size_; }
  bool get(std::size_t i) const { return (words_[i / 64] >> (i % 64) & 1) != 0; }
  void set(std::size_t i) { words_[i / 64] |= std::uint64_t{1} << (i % 64); }
  void or_with(const Bits& other) {
    for (std::size_t w = 0; w < words_.size(); ++w) words_[w] |= other.words_[w];
  }
  // *this |= other << shift, what passes the end dropped.
  void or_shifted(const Bits& other, std::size_t shift) {
    const std::size_t whole = shift / 64, part = shift % 64;
    for (std::size_t w = words_.size(); w-- > whole;) {
      std::uint64_t v = other.words_[w - whole] << part;
      if (part != 0 && w - whole >= 1) v |= other.words_[w - whole - 1] >> (64 - part);
      words_[w] |= v;
    }
    clear_tail();
  }
  // Whether a bit in [lo, hi] is set (clipped to the row).
  bool any(TimeValue lo, TimeValue hi) const {
    lo = std::max<TimeValue>(lo, 0);
    hi = std::min<TimeValue>(hi, static_cast<TimeValue>(size_) - 1);
    if (lo > hi) return false;
    std::size_t l = static_cast<std::size_t>(lo), h = static_cast<std::size_t>(hi);
    std::size_t lw = l / 64, hw = h / 64;
    std::uint64_t lmask = ~std::uint64_t{0} << (l % 64);
    std::uint64_t hmask = ~std::uint64_t{0} >> (63 - h % 64);
    if (lw == hw) return (words_[lw] & lmask & hmask) != 0;
    if ((words_[lw] & lmask) != 0 || (words_[hw] & hmask) != 0) return true;
    for (std::size_t w = lw + 1; w < hw; ++w) {
      if (words_[w] != 0) return true;
    }
    return false;
  }

 private:
  void clear_tail() {
    if (size_ % 64 != 0) words_.back() &= ~std::uint64_t{0} >> (64 - size_ % 64);
  }
  std::size_t size_ = 0;
  std::vector<std::uint64_t> words_;
};

// The pairs of final totals a walk aims at: side A in [a_lo, a_hi] and
// side B in [b_lo, b_hi].
struct Aim {
  TimeValue a_lo, a_hi, b_lo, b_hi;
  bool holds(TimeValue a, TimeValue b) const {
    return a >= a_lo && a <= a_hi && b >= b_lo && b <= b_hi;
  }
};

// The units as the walks read them.
struct Units {
  Units(const SongGroups& groups, bool order_kept) : in_order(order_kept) {
    n = groups.count();
    lo = std::max<TimeValue>(groups.units.MinTime, 0);
    hi = groups.units.MaxTime;
    t.assign(n + 1, 0);
    places.assign(n + 1, 0);
    TimeValue sum = 0;
    for (int u = 1; u <= n; ++u) {
      t[u] = groups.units.All_Songs[u].SecondsDuration;
      places[u] = groups.places[u];
      // A unit longer than a side fits on neither.
      if (t[u] > hi) places[u] &= kOffTape;
      if ((places[u] & (kOnA | kOnB)) != 0) sum = add_saturated(sum, t[u]);
      if (places[u] == 0) impossible = true;
    }
    if (hi < lo || n < 2) impossible = true;
    top = std::min(hi, sum);
  }
  int n;
  bool in_order;
  TimeValue lo, hi;
  TimeValue top = 0;  // the largest total a side can reach
  std::vector<TimeValue> t;
  std::vector<std::uint8_t> places;
  bool impossible = false;

  Aim window() const { return {lo, hi, lo, hi}; }
  std::size_t width() const { return static_cast<std::size_t>(top) + 1; }
};

bool any_holds(const std::vector<Aim>& aims, TimeValue a, TimeValue b) {
  for (const Aim& aim : aims) {
    if (aim.holds(a, b)) return true;
  }
  return false;
}

// The plans of units, handed on as plans of the list's songs.
class SongPlans {
 public:
  SongPlans(const SongGroups& groups, PlanSink& sink) : groups_(groups), sink_(sink) {}

  bool take(const std::vector<int>& units_a, const std::vector<int>& units_b, TimeValue total_a,
            TimeValue total_b) {
    Subset a = songs(units_a, songs_a_), b = songs(units_b, songs_b_);
    return sink_.take(a, songs_a_.data(), static_cast<int>(songs_a_.size()), total_a, b,
                      songs_b_.data(), static_cast<int>(songs_b_.size()), total_b);
  }

 private:
  // Units held highest first, as songs highest first.
  Subset songs(const std::vector<int>& units, std::vector<int>& out) const {
    out.clear();
    Subset subset = 0;
    for (int u : units) {
      subset |= groups_.songs_of[u];
      for (int y = groups_.last[u]; y >= groups_.first[u]; --y) out.push_back(y);
    }
    return subset;
  }
  const SongGroups& groups_;
  PlanSink& sink_;
  std::vector<int> songs_a_, songs_b_;
};

// The walk over units n..1 in the listing order. Test::can_finish(k,
// started_a, a, b, has_b) says whether units k..1 may still finish a plan
// from there; with the order kept, side B takes no unit once side A has
// one (the walk goes down the list). Each plan is checked at its end.
template <typename Test>
class ApartWalk {
 public:
  ApartWalk(const Units& units, const Test& test, const std::vector<Aim>& aims, SongPlans& plans)
      : u_(units), test_(test), aims_(aims), plans_(plans) {}

  bool run() {
    if (u_.impossible || !test_.can_finish(u_.n, false, 0, 0, false)) return true;
    return visit(u_.n, 0, 0);
  }

 private:
  bool visit(int k, TimeValue a, TimeValue b) {
    if (k == 0) {
      if (on_a_.empty() || on_b_.empty() || !any_holds(aims_, a, b)) return true;
      return plans_.take(on_a_, on_b_, a, b);
    }
    const TimeValue d = u_.t[k];
    const std::uint8_t places = u_.places[k];
    const bool started = !on_a_.empty();
    const bool has_b = !on_b_.empty();
    if ((places & kOnA) != 0 && a <= u_.top - d && (!u_.in_order || started || has_b) &&
        test_.can_finish(k - 1, true, a + d, b, has_b)) {
      on_a_.push_back(k);
      if (!visit(k - 1, a + d, b)) return false;
      on_a_.pop_back();
    }
    if ((places & kOnB) != 0 && !(u_.in_order && started) && b <= u_.top - d &&
        test_.can_finish(k - 1, started, a, b + d, true)) {
      on_b_.push_back(k);
      if (!visit(k - 1, a, b + d)) return false;
      on_b_.pop_back();
    }
    if ((places & kOffTape) != 0 && test_.can_finish(k - 1, started, a, b, has_b)) {
      return visit(k - 1, a, b);
    }
    return true;
  }

  const Units& u_;
  const Test& test_;
  const std::vector<Aim>& aims_;
  SongPlans& plans_;
  std::vector<int> on_a_, on_b_;
};

// No pruning at all: every placement (the reference).
struct EveryWay {
  bool can_finish(int, bool, TimeValue, TimeValue, bool) const { return true; }
};

// Pruning by sums alone, for windows past the tables: a side must still be
// able to reach its aim with the units left that may go on it.
class SumsTest {
 public:
  SumsTest(const Units& u, const std::vector<Aim>& aims) : u_(u), aims_(aims) {
    most_a_.assign(u.n + 1, 0);
    most_b_.assign(u.n + 1, 0);
    for (int k = 1; k <= u.n; ++k) {
      most_a_[k] = add_saturated(most_a_[k - 1], (u.places[k] & kOnA) != 0 ? u.t[k] : 0);
      most_b_[k] = add_saturated(most_b_[k - 1], (u.places[k] & kOnB) != 0 ? u.t[k] : 0);
    }
  }
  bool can_finish(int k, bool started_a, TimeValue a, TimeValue b, bool) const {
    const TimeValue more_b = u_.in_order && started_a ? 0 : most_b_[k];
    for (const Aim& aim : aims_) {
      if (a <= aim.a_hi && b <= aim.b_hi && add_saturated(a, most_a_[k]) >= aim.a_lo &&
          add_saturated(b, more_b) >= aim.b_lo) {
        return true;
      }
    }
    return false;
  }

 private:
  const Units& u_;
  const std::vector<Aim>& aims_;
  std::vector<TimeValue> most_a_, most_b_;
};

// With the order kept: row k of `alone` holds the additions units k..1 can
// make to side A with none on B; for each aim, `finish_a` row k the totals
// of A from which they reach the aim, and `finish_b` row k the totals of B
// (with or without a song on it yet: bit 2b + has_b) from which units k..1
// finish a plan, side A wholly among them.
class OrderTables {
 public:
  static std::size_t bytes_needed(const Units& u, std::size_t aims) {
    const double bits = static_cast<double>(u.n + 1) * (static_cast<double>(u.top) + 1) *
                        (1.0 + 3.0 * static_cast<double>(aims));
    return bits / 8 > 1e18 ? std::numeric_limits<std::size_t>::max()
                           : static_cast<std::size_t>(bits / 8);
  }

  explicit OrderTables(const Units& u) : u_(u), alone_(u.n + 1, Bits(u.width())) {
    alone_[0].set(0);
    for (int k = 1; k <= u.n; ++k) {
      if ((u.places[k] & kOnA) != 0) alone_[k].or_shifted(alone_[k - 1], u.t[k]);
      if ((u.places[k] & kOffTape) != 0) alone_[k].or_with(alone_[k - 1]);
    }
  }

  const Bits& alone(int k) const { return alone_[k]; }

  // The rows of one aim.
  struct Finish {
    std::vector<Bits> a, b;
  };

  Finish finish(const Aim& aim) const {
    const std::size_t w = u_.width();
    Finish f{std::vector<Bits>(u_.n + 1, Bits(w)), std::vector<Bits>(u_.n + 1, Bits(2 * w))};
    std::vector<std::uint32_t> before(w + 1);  // set bits of alone(k) below each index
    for (int k = 0; k <= u_.n; ++k) {
      before[0] = 0;
      for (std::size_t x = 0; x < w; ++x) before[x + 1] = before[x] + (alone_[k].get(x) ? 1 : 0);
      for (std::size_t a = 0; a < w; ++a) {
        TimeValue from = std::max<TimeValue>(aim.a_lo - static_cast<TimeValue>(a), 0);
        TimeValue to = std::min<TimeValue>(aim.a_hi - static_cast<TimeValue>(a), u_.top);
        if (from <= to && before[to + 1] > before[from]) f.a[k].set(a);
      }
    }
    for (int k = 1; k <= u_.n; ++k) {
      const TimeValue d = u_.t[k];
      const std::uint8_t places = u_.places[k];
      const bool a_fits = (places & kOnA) != 0 && d <= u_.top && f.a[k - 1].get(d);
      for (std::size_t b = 0; b < w; ++b) {
        for (int has = 0; has <= 1; ++has) {
          bool ok = false;
          if ((places & kOnB) != 0 && static_cast<TimeValue>(b) <= u_.top - d) {
            ok = f.b[k - 1].get(2 * (b + d) + 1);
          }
          if (!ok && (places & kOffTape) != 0) ok = f.b[k - 1].get(2 * b + has);
          if (!ok && a_fits && has == 1) {
            ok = static_cast<TimeValue>(b) >= aim.b_lo && static_cast<TimeValue>(b) <= aim.b_hi;
          }
          if (ok) f.b[k].set(2 * b + has);
        }
      }
    }
    return f;
  }

 private:
  const Units& u_;
  std::vector<Bits> alone_;
};

class OrderTest {
 public:
  OrderTest(const OrderTables& tables, const std::vector<Aim>& aims) : aims_(aims) {
    for (const Aim& aim : aims) finish_.push_back(tables.finish(aim));
  }
  bool can_finish(int k, bool started_a, TimeValue a, TimeValue b, bool has_b) const {
    for (std::size_t i = 0; i < aims_.size(); ++i) {
      const Aim& aim = aims_[i];
      if (started_a) {
        if (has_b && b >= aim.b_lo && b <= aim.b_hi && finish_[i].a[k].get(a)) return true;
      } else if (finish_[i].b[k].get(2 * b + (has_b ? 1 : 0))) {
        return true;
      }
    }
    return false;
  }

 private:
  const std::vector<Aim>& aims_;
  std::vector<OrderTables::Finish> finish_;
};

// With pins alone: row k, line x of the pair tables holds the additions y
// to side B that units k..1 can make beside an addition x to side A.
class PinTables {
 public:
  static std::size_t bytes_needed(const Units& u) {
    const double bits = static_cast<double>(u.n + 1) * (static_cast<double>(u.top) + 1) *
                        (static_cast<double>(u.top) + 1);
    return bits / 8 > 1e18 ? std::numeric_limits<std::size_t>::max()
                           : static_cast<std::size_t>(bits / 8);
  }

  explicit PinTables(const Units& u)
      : u_(u), rows_(static_cast<std::size_t>(u.n + 1) * u.width(), Bits(u.width())) {
    line(0, 0).set(0);
    for (int k = 1; k <= u.n; ++k) {
      const std::size_t d = static_cast<std::size_t>(std::min(u.t[k], u.top + 1));
      const std::uint8_t places = u.places[k];
      for (std::size_t x = 0; x < u.width(); ++x) {
        Bits& to = line(k, x);
        if ((places & kOffTape) != 0) to.or_with(line(k - 1, x));
        if ((places & kOnB) != 0 && d < u.width()) to.or_shifted(line(k - 1, x), d);
        if ((places & kOnA) != 0 && x >= d) to.or_with(line(k - 1, x - d));
      }
    }
  }

  bool any(int k, TimeValue x_lo, TimeValue x_hi, TimeValue y_lo, TimeValue y_hi) const {
    x_lo = std::max<TimeValue>(x_lo, 0);
    x_hi = std::min<TimeValue>(x_hi, u_.top);
    for (TimeValue x = x_lo; x <= x_hi; ++x) {
      if (line(k, static_cast<std::size_t>(x)).any(y_lo, y_hi)) return true;
    }
    return false;
  }

 private:
  Bits& line(int k, std::size_t x) { return rows_[static_cast<std::size_t>(k) * u_.width() + x]; }
  const Bits& line(int k, std::size_t x) const {
    return rows_[static_cast<std::size_t>(k) * u_.width() + x];
  }
  const Units& u_;
  std::vector<Bits> rows_;
};

class PinTest {
 public:
  PinTest(const PinTables& tables, const std::vector<Aim>& aims) : tables_(tables), aims_(aims) {}
  bool can_finish(int k, bool, TimeValue a, TimeValue b, bool) const {
    for (const Aim& aim : aims_) {
      if (tables_.any(k, aim.a_lo - a, aim.a_hi - a, aim.b_lo - b, aim.b_hi - b)) return true;
    }
    return false;
  }

 private:
  const PinTables& tables_;
  const std::vector<Aim>& aims_;
};

// The tables for a list, or none past the limit or the system's memory.
template <typename Tables>
std::unique_ptr<const Tables> tables_within(const Units& u, std::size_t bytes,
                                            const SidesLimits& limits) {
  if (bytes > limits.table_bytes) return nullptr;
  try {
    return std::make_unique<const Tables>(u);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// One walk aimed at `aims`, with the best pruning the limits allow.
bool walk_aimed(const Units& u, const OrderTables* order, const PinTables* pins,
                const std::vector<Aim>& aims, SongPlans& plans) {
  if (order != nullptr) {
    const OrderTest test(*order, aims);
    return ApartWalk<OrderTest>(u, test, aims, plans).run();
  }
  if (pins != nullptr) {
    const PinTest test(*pins, aims);
    return ApartWalk<PinTest>(u, test, aims, plans).run();
  }
  const SumsTest test(u, aims);
  return ApartWalk<SumsTest>(u, test, aims, plans).run();
}

// The pairs of final totals some plan may end on, both in the window: bit
// q - lo of row p - lo. With pins from the last row of the pair
// tables; with the order kept as the totals of A with a highest unit j
// beside the totals of B the units above j can make.
std::vector<Bits> final_pairs(const Units& u, const OrderTables* order, const PinTables* pins) {
  const TimeValue top = u.top;
  const std::size_t span = static_cast<std::size_t>(top - u.lo + 1);
  std::vector<Bits> pairs(span, Bits(span));
  if (pins != nullptr) {
    for (TimeValue p = u.lo; p <= top; ++p) {
      for (TimeValue q = u.lo; q <= top; ++q) {
        if (pins->any(u.n, p, p, q, q)) pairs[p - u.lo].set(q - u.lo);
      }
    }
    return pairs;
  }
  // B's totals from the units above j, with at least one unit on it.
  Bits b_any(u.width()), b_some(u.width());
  b_any.set(0);
  bool blocked = false;  // a unit above j that must be on A
  for (int j = u.n; j >= 1 && !blocked; --j) {
    if ((u.places[j] & kOnA) != 0 && u.t[j] <= top) {
      Bits some(span);
      for (TimeValue q = u.lo; q <= top; ++q) {
        if (b_some.get(q)) some.set(q - u.lo);
      }
      const Bits& below = order->alone(j - 1);
      for (TimeValue p = std::max(u.lo, u.t[j]); p <= top; ++p) {
        if (below.get(p - u.t[j])) pairs[p - u.lo].or_with(some);
      }
    }
    Bits any(u.width()), some(u.width());
    if ((u.places[j] & kOnB) != 0) {
      any.or_shifted(b_any, u.t[j]);
      some.or_shifted(b_any, u.t[j]);
    }
    if ((u.places[j] & kOffTape) != 0) {
      any.or_with(b_any);
      some.or_with(b_some);
    }
    if ((u.places[j] & (kOnB | kOffTape)) == 0) blocked = true;
    b_any = any;
    b_some = some;
  }
  return pairs;
}

// Best without tables: the whole listing, kept in the best order.
void best_by_listing(const Units& u, const SongGroups& groups, std::int64_t best, PlanSink& sink) {
  struct Kept {
    TimeValue sum, diff;
    std::int64_t order;
    std::vector<int> a, b;
    TimeValue ta, tb;
  };
  std::vector<Kept> kept;
  auto better = [](const Kept& x, const Kept& y) {
    if (x.sum != y.sum) return x.sum > y.sum;
    if (x.diff != y.diff) return x.diff < y.diff;
    return x.order < y.order;
  };
  class Keeper : public PlanSink {
   public:
    Keeper(std::vector<Kept>& kept, std::int64_t best, decltype(better)& cmp)
        : kept_(kept), best_(best), cmp_(cmp) {}
    bool take(Subset, const int* sa, int ca, TimeValue ta, Subset, const int* sb, int cb,
              TimeValue tb) override {
      kept_.push_back({ta + tb, ta > tb ? ta - tb : tb - ta, order_++,
                       std::vector<int>(sa, sa + ca), std::vector<int>(sb, sb + cb), ta, tb});
      if (kept_.size() > 2 * static_cast<std::size_t>(best_) + 64) trim();
      return true;
    }
    void trim() {
      std::sort(kept_.begin(), kept_.end(), cmp_);
      if (kept_.size() > static_cast<std::size_t>(best_)) kept_.resize(best_);
    }

   private:
    std::vector<Kept>& kept_;
    std::int64_t best_;
    decltype(better)& cmp_;
    std::int64_t order_ = 0;
  };
  const std::int64_t cap = std::min<std::int64_t>(best, std::int64_t{1} << 40);
  Keeper keeper(kept, cap, better);
  SongPlans plans(groups, keeper);
  const std::vector<Aim> aims{u.window()};
  walk_aimed(u, nullptr, nullptr, aims, plans);
  keeper.trim();
  for (const Kept& k : kept) {
    Subset a = 0, b = 0;
    for (int y : k.a) a |= Subset{1} << (y - 1);
    for (int y : k.b) b |= Subset{1} << (y - 1);
    if (!sink.take(a, k.a.data(), static_cast<int>(k.a.size()), k.ta, b, k.b.data(),
                   static_cast<int>(k.b.size()), k.tb)) {
      return;
    }
  }
}

WideCount wide(unsigned __int128 value) {
  WideCount count(static_cast<std::uint64_t>(value >> 64));
  count.multiply_add(std::uint64_t{1} << 32, 0);
  count.multiply_add(std::uint64_t{1} << 32, static_cast<std::uint64_t>(value));
  return count;
}

// With the order kept, the tables' shape with counts: ways[x] how many ways
// units k..1 add x to side A alone; plans[2b + has_b] how many plans units
// k..1 finish from a side B of total b, side A wholly among them.
bool count_in_order(const Units& u, const SidesLimits& limits, CountProgress* progress,
                    WideCount& count) {
  const std::size_t w = u.width();
  const double bytes = static_cast<double>(w) * (2 * 2 * sizeof(WideCount) + 2 * 16);
  if (bytes > static_cast<double>(limits.count_bytes)) return false;
  std::vector<unsigned __int128> ways(w, 0), next_ways(w), before(w + 1);
  std::vector<WideCount> plans(2 * w), next_plans(2 * w);
  ways[0] = 1;
  for (int k = 1; k <= u.n; ++k) {
    const TimeValue d = u.t[k];
    const std::uint8_t places = u.places[k];
    // Plans whose side A starts with unit k: the ways units k-1..1 bring A
    // from d into the window.
    unsigned __int128 start_a = 0;
    if ((places & kOnA) != 0 && d <= u.top) {
      before[0] = 0;
      for (std::size_t x = 0; x < w; ++x) before[x + 1] = before[x] + ways[x];
      const TimeValue from = std::max<TimeValue>(u.lo - d, 0);
      const TimeValue to = std::min<TimeValue>(u.hi - d, u.top);
      if (from <= to) start_a = before[to + 1] - before[from];
    }
    const WideCount start = wide(start_a);
    for (std::size_t b = 0; b < w; ++b) {
      for (int has = 0; has <= 1; ++has) {
        WideCount& cell = next_plans[2 * b + has];
        cell = WideCount();
        if ((places & kOnB) != 0 && static_cast<TimeValue>(b) <= u.top - d) {
          cell.add(plans[2 * (b + d) + 1]);
        }
        if ((places & kOffTape) != 0) cell.add(plans[2 * b + has]);
        if (has == 1 && static_cast<TimeValue>(b) >= u.lo && static_cast<TimeValue>(b) <= u.hi) {
          cell.add(start);
        }
      }
    }
    std::fill(next_ways.begin(), next_ways.end(), 0);
    for (std::size_t x = 0; x < w; ++x) {
      if ((places & kOffTape) != 0) next_ways[x] += ways[x];
      if ((places & kOnA) != 0 && static_cast<TimeValue>(x) >= d) next_ways[x] += ways[x - d];
    }
    ways.swap(next_ways);
    plans.swap(next_plans);
    if (progress != nullptr) progress->advance(static_cast<double>(k) / u.n);
  }
  count = plans[0];
  return true;
}

// With pins alone, the plans are those of the list with each side's pinned
// units merged into one required unit, the two on different sides.
SongList merged(const SongGroups& groups, std::uint8_t merge) {
  SongList list = groups.units;
  list.All_Songs.resize(1);
  list.number_of_songs = 0;
  list.number_of_stars = 0;
  Song sides[2];
  bool held[2] = {false, false};
  for (int u = 1; u <= groups.count(); ++u) {
    const std::uint8_t places = groups.places[u];
    const int side = places == kOnA ? 0 : places == kOnB ? 1 : -1;
    if (side >= 0) {
      // Merged with the other side too when `merge` asks.
      const int into = (merge & (side == 0 ? kOnB : kOnA)) != 0 ? 0 : side;
      sides[into].SecondsDuration =
          add_saturated(sides[into].SecondsDuration, groups.units.All_Songs[u].SecondsDuration);
      held[into] = true;
      continue;
    }
    list.All_Songs.push_back(groups.units.All_Songs[u]);
    ++list.number_of_songs;
    if (list.All_Songs.back().starred()) ++list.number_of_stars;
  }
  for (int s = 0; s < 2; ++s) {
    if (!held[s]) continue;
    sides[s].Title = "*";
    list.All_Songs.push_back(sides[s]);
    ++list.number_of_songs;
    ++list.number_of_stars;
  }
  return list;
}

// Tells `progress` of one of two counts in turn, as shares of its half, so
// that the whole never goes back.
class HalfProgress : public CountProgress {
 public:
  HalfProgress(CountProgress* progress, double from) : progress_(progress), from_(from) {}
  void advance(double done) override { progress_->advance(from_ + done / 2); }
  CountProgress* or_null() { return progress_ != nullptr ? this : nullptr; }

 private:
  CountProgress* progress_;
  double from_;
};

class CountSink : public PlanSink {
 public:
  bool take(Subset, const int*, int, TimeValue, Subset, const int*, int, TimeValue) override {
    count.add(WideCount(1));
    return true;
  }
  WideCount count;
};

}  // namespace

void search_plans_apart(const SongGroups& groups, bool in_order, PlanSink& sink,
                        const SidesLimits& limits) {
  const Units u(groups, in_order);
  if (u.impossible) return;
  SongPlans plans(groups, sink);
  const std::vector<Aim> aims{u.window()};
  if (in_order) {
    const auto order = tables_within<OrderTables>(u, OrderTables::bytes_needed(u, 1), limits);
    walk_aimed(u, order.get(), nullptr, aims, plans);
  } else {
    const auto pins = tables_within<PinTables>(u, PinTables::bytes_needed(u), limits);
    walk_aimed(u, nullptr, pins.get(), aims, plans);
  }
}

void best_plans_apart(const SongGroups& groups, bool in_order, std::int64_t best, PlanSink& sink,
                      const SidesLimits& limits) {
  const Units u(groups, in_order);
  if (u.impossible || best <= 0) return;
  std::unique_ptr<const OrderTables> order;
  std::unique_ptr<const PinTables> pins;
  const TimeValue top = u.top;
  const double span = static_cast<double>(top) - static_cast<double>(u.lo) + 1;
  if (span <= 0) return;
  if (span * span / 8 <= static_cast<double>(limits.table_bytes)) {
    if (in_order) {
      order = tables_within<OrderTables>(u, OrderTables::bytes_needed(u, 2), limits);
    } else {
      pins = tables_within<PinTables>(u, PinTables::bytes_needed(u), limits);
    }
  }
  if (order == nullptr && pins == nullptr) return best_by_listing(u, groups, best, sink);

  const std::vector<Bits> pairs = final_pairs(u, order.get(), pins.get());
  auto held = [&](TimeValue p, TimeValue q) { return pairs[p - u.lo].get(q - u.lo); };
  PlanQuota quota(sink, best);
  SongPlans plans(groups, quota);
  // The pairs in the best order: each sum from the greatest down, each
  // difference from the least up; a pair and its mirror together, so that
  // the walk lists their plans in its own order.
  for (TimeValue sum = 2 * top; sum >= 2 * u.lo; --sum) {
    const TimeValue most = std::min(2 * top - sum, sum - 2 * u.lo);
    for (TimeValue diff = sum % 2; diff <= most; diff += 2) {
      const TimeValue p = (sum + diff) / 2, q = (sum - diff) / 2;
      std::vector<Aim> aims;
      if (held(p, q)) aims.push_back({p, p, q, q});
      if (diff != 0 && held(q, p)) aims.push_back({q, q, p, p});
      if (aims.empty()) continue;
      walk_aimed(u, order.get(), pins.get(), aims, plans);
      if (quota.done()) return;
    }
  }
}

WideCount count_plans_apart(const SongGroups& groups, bool in_order, const SidesLimits& limits,
                            CountProgress* progress) {
  const Units u(groups, in_order);
  if (u.impossible) return WideCount();
  if (in_order) {
    WideCount count;
    if (count_in_order(u, limits, progress, count)) return count;
    CountSink sink;
    search_plans_apart(groups, in_order, sink, limits);
    return sink.count;
  }
  bool on_a = false, on_b = false;
  for (int k = 1; k <= groups.count(); ++k) {
    on_a = on_a || groups.places[k] == kOnA;
    on_b = on_b || groups.places[k] == kOnB;
  }
  const SongList apart = merged(groups, 0);
  if (!(on_a && on_b)) return count_plans(apart, limits, progress);
  // Those with both merged units on one side are the plans of the list
  // with them merged into one.
  HalfProgress first(progress, 0), second(progress, 0.5);
  const WideCount both = count_plans(apart, limits, first.or_null());
  const WideCount together = count_plans(merged(groups, kOnA | kOnB), limits, second.or_null());
  WideCount count = both;
  count.subtract(together);
  return count;
}

void walk_all_plans_apart(const SongGroups& groups, bool in_order, PlanSink& sink) {
  const Units u(groups, in_order);
  SongPlans plans(groups, sink);
  const std::vector<Aim> aims{u.window()};
  ApartWalk<EveryWay>(u, EveryWay{}, aims, plans).run();
}

}  // namespace reelcalc
