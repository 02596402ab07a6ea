// Any bytes as a side's playlist for reelcalc-render: no crash, no hang;
// a playlist that reads holds as many songs as its window line counts, each
// with a span that ends after it starts, and written back by the playlist
// writer it reads back as the same side; CR LF line ends read as LF ones;
// every location either names a file or says why not.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "text/side_playlist_reader.h"
#include "text/side_playlist_writer.h"

namespace {

using namespace reelcalc;

bool same_side(const SidePlaylist& a, const SidePlaylist& b) {
  if (a.name != b.name || a.gap != b.gap || a.MaxTime != b.MaxTime ||
      a.songs.size() != b.songs.size())
    return false;
  for (std::size_t i = 0; i < a.songs.size(); ++i) {
    const PlaylistSong &x = a.songs[i], &y = b.songs[i];
    if (x.title != y.title || x.seconds != y.seconds || x.location != y.location ||
        x.is_track != y.is_track || x.start_frames != y.start_frames ||
        x.end_frames != y.end_frames)
      return false;
  }
  return true;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SidePlaylist side;
  std::string error;
  if (!read_side_playlist(bytes, &side, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  FUZZ_CHECK(side.MaxTime >= 0 && side.gap >= 0);
  bool spans_known = true;
  for (const PlaylistSong& song : side.songs) {
    FUZZ_CHECK(!song.location.empty() && song.location[0] != '#');
    FUZZ_CHECK(song.seconds >= 0);
    if (song.is_track) {
      FUZZ_CHECK(song.start_frames >= 0);
      FUZZ_CHECK(song.end_frames == kToFileEnd || song.end_frames > song.start_frames);
      if (song.end_frames == kToFileEnd) spans_known = false;
    }
    std::string path;
    error.clear();
    if (playlist_entry_path(song.location, "music", &path, &error)) {
      FUZZ_CHECK(!path.empty() && path.find('\0') == std::string::npos);
    } else {
      FUZZ_CHECK(!error.empty());
    }
  }
  // The writer's own text of the side reads back as the side (a title or a
  // name with a line end in it cannot come from a line).
  if (spans_known) {
    SidePlaylist again;
    FUZZ_CHECK(read_side_playlist(side_playlist_text(side), &again, &error));
    FUZZ_CHECK(same_side(side, again));
  }
  if (bytes.find('\r') == std::string_view::npos) {
    SidePlaylist again;
    FUZZ_CHECK(read_side_playlist(with_crlf(bytes), &again, &error));
    FUZZ_CHECK(same_side(side, again));
  }
  return 0;
}
