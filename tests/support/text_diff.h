// Compares two long texts and, when they differ, tells where, with a few
// lines of each around the first difference instead of both texts whole.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace reelcalc_test {

// Succeeds when got == expected; otherwise the message gives both lengths,
// the offset of the first differing byte and up to 300 bytes of each text
// from a little before it.
inline testing::AssertionResult same_text(const std::string& expected, const std::string& got) {
  if (expected == got) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  std::size_t from = at > 100 ? at - 100 : 0;
  auto excerpt = [&](const std::string& text) {
    return testing::PrintToString(text.substr(std::min(from, text.size()), 300));
  };
  return testing::AssertionFailure()
         << "texts differ at byte " << at << " (expected " << expected.size() << " bytes, got "
         << got.size() << ")\n  expected from byte " << from << ": " << excerpt(expected)
         << "\n  got from byte " << from << ": " << excerpt(got);
}

}  // namespace reelcalc_test
