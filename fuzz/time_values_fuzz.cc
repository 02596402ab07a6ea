// Fuzzes the time conversions on arbitrary text, and the printed form of
// arbitrary totals.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/time_values.h"

namespace {

using reelcalc::TimeValue;

// The printed form of a total converts back to that total, whatever its
// size or sign, once its colon is read as the separator.
void check_round_trip(TimeValue total) {
  std::string printed = reelcalc::format_total_time(total);
  std::size_t colon = printed.find(':');
  FUZZ_CHECK(colon != std::string::npos && colon + 3 == printed.size());
  FUZZ_CHECK(printed[colon + 1] >= '0' && printed[colon + 1] <= '5');
  FUZZ_CHECK(printed[colon + 2] >= '0' && printed[colon + 2] <= '9');
  std::string appended = "x";
  reelcalc::append_total_time(appended, total);
  FUZZ_CHECK(appended == "x" + printed);
  reelcalc::replace_last(printed, ':', '.');
  FUZZ_CHECK(reelcalc::time_to_seconds(printed) == total);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  TimeValue seconds = reelcalc::time_to_seconds(text);
  // White space before the number and a character after it that cannot
  // belong to it change nothing.
  std::string padded = " \t\v" + std::string(text) + "x";
  FUZZ_CHECK(reelcalc::time_to_seconds(padded) == seconds);
  std::int64_t whole = reelcalc::leading_whole_number(text);
  FUZZ_CHECK(reelcalc::leading_whole_number(padded) == whole);

  std::string shown = reelcalc::time_display_text(text);
  FUZZ_CHECK(shown.size() <= text.size());
  FUZZ_CHECK(shown.find_first_of(" \t\n") == std::string::npos);
  FUZZ_CHECK(reelcalc::cut_limit_line(text).size() == shown.size());

  check_round_trip(seconds);
  check_round_trip(whole);
  if (size >= sizeof(TimeValue)) {
    TimeValue total;
    std::memcpy(&total, data, sizeof total);
    check_round_trip(total);
    // The negated total wraps at the minimum, which is a total too.
    check_round_trip(static_cast<TimeValue>(0 - static_cast<std::uint64_t>(total)));
  }
  return 0;
}
