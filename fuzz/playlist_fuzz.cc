// Any bytes as an M3U playlist and as a CUE sheet: no crash, no hang, and
// every song the readers give has a title line and a playing time that the
// list can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "list/playlist.h"
#include "text/song_list_writer.h"
#include "text/time_values.h"

namespace {

using namespace reelcalc;

// A title the list can hold: not empty, one line, marks nothing by itself.
void check_title(const std::string& title) {
  FUZZ_CHECK(!title.empty());
  FUZZ_CHECK(title[0] != '*');
  for (char c : title) {
    unsigned char byte = static_cast<unsigned char>(c);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7f);
  }
}

void check_time(std::int64_t seconds) {
  FUZZ_CHECK(seconds > 0);
  std::string text = song_time_text(seconds);
  replace_last(text, ':', '.');
  FUZZ_CHECK(time_to_seconds(text) == seconds);
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void check_m3u(std::string_view bytes) {
  auto entries = read_m3u(bytes);
  int last_line = 0;
  for (const PlaylistEntry& entry : entries) {
    FUZZ_CHECK(!entry.location.empty());
    FUZZ_CHECK(entry.line > last_line);
    last_line = entry.line;
    FUZZ_CHECK(entry.extinf_ms >= 0);
    FUZZ_CHECK(entry.has_extinf || (entry.extinf_ms == 0 && entry.extinf_title.empty()));
    check_title(song_title("", entry.extinf_title, file_stem(entry.location)));
    if (entry.extinf_ms > 0) check_time(seconds_rounded_up(entry.extinf_ms));
  }
  // CR LF line ends read as LF ones do (unless CRs already stand before LFs).
  if (bytes.find('\r') == std::string_view::npos) {
    auto again = read_m3u(with_crlf(bytes));
    FUZZ_CHECK(again.size() == entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      FUZZ_CHECK(again[i].location == entries[i].location);
      FUZZ_CHECK(again[i].extinf_ms == entries[i].extinf_ms);
      FUZZ_CHECK(again[i].extinf_title == entries[i].extinf_title);
    }
  }
}

void check_cue(std::string_view bytes) {
  auto tracks = read_cue(bytes);
  // Files of a length that the name decides; a name starting with 'x' is missing.
  auto length = [](const std::string& file, std::int64_t* ms, std::string* error) {
    if (file.empty() || file[0] == 'x') {
      *error = "missing";
      return false;
    }
    *ms = static_cast<std::int64_t>(file.size()) * 700 + static_cast<unsigned char>(file[0]);
    return true;
  };
  auto spans = cue_track_spans(tracks, length);
  FUZZ_CHECK(spans.size() == tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& track = tracks[i];
    FUZZ_CHECK(track.start_frames >= 0);
    // A data track is no song: no time and no complaint.
    if (!track.audio) {
      FUZZ_CHECK(spans[i].error.empty() && spans[i].seconds == 0);
      continue;
    }
    if (!track.has_start) FUZZ_CHECK(!spans[i].error.empty());
    if (!spans[i].error.empty()) {
      FUZZ_CHECK(spans[i].seconds == 0);
      continue;
    }
    check_time(spans[i].seconds);
    check_title(song_title(track.performer, track.title, "Track " + std::to_string(track.number)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_m3u(bytes);
  check_cue(bytes);
  return 0;
}
