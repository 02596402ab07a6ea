// The order in which a folder's names are listed (by reelcalc-list and the
// page): as file managers show them, not as their bytes sort.
#pragma once

#include <string_view>

namespace reelcalc {

// True when name a comes before name b: letters A to Z in either case
// alike, and the accented Latin letters (UTF-8, U+00C0 to U+017F) with
// their base letters ("Äpfel" beside "apple", "Æ" as "ae", "ß" as "ss"),
// each run of digits by its value ("track4" before "track10", "a02" with
// "a2"), a dot before every other character ("Intro.mp3" before
// "Intro (live).mp3"), and every other byte by its value, so that other
// letters beyond ASCII keep the order of their code points and come after
// z. Names alike by these rules come in byte order ("Zoe" before "Zoë").
bool name_before(std::string_view a, std::string_view b);

}  // namespace reelcalc
