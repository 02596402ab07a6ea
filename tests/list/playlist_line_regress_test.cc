// Names on which the playlist fuzz target found a playlist line at fault,
// kept as regular tests: the line reelcalc writes for a file, read by
// reelcalc-list's M3U reader, names that same file.
#include <gtest/gtest.h>

#include <string>

#include "list/m3u_cue_reader.h"
#include "text/side_playlist_writer.h"

namespace {

TEST(PlaylistLineRegress, ReadsBackAsTheSameFile) {
  // A name that opens with a byte-order mark lost it, and with it the
  // '#' after it turned the line into a comment.
  for (const std::string name : {"\xEF\xBB\xBF#EXTf",
                                 "\xEF\xBB\xBF"
                                 "a.flac"}) {
    const std::string line = reelcalc::playlist_location(name, "/music/" + name);
    const auto entries = reelcalc::read_m3u(line + "\n");
    ASSERT_EQ(entries.size(), 1u) << line;
    EXPECT_EQ(entries[0].location, "./" + name);
  }
}

}  // namespace
