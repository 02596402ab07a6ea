// A name from outside (a path, a playlist line, a title) cut to a size a
// message can show: a path of megabytes would bury the message itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace reelcalc {

// The most bytes of a name a message shows whole.
constexpr std::size_t kMostShownNameBytes = 1024;

// name itself when it holds at most kMostShownNameBytes bytes; else its
// first and last 500 bytes or so, cut between UTF-8 characters, around
// "[... N bytes left out ...]", so that both its folder and its file name
// still show.
std::string shortened_name(std::string_view name);

}  // namespace reelcalc
