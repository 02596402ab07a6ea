// Any bytes as an M3U playlist, as a CUE sheet and as the song sources
// after a list: no crash, no hang, every song the readers give has a title
// line and a playing time that the list can hold, the sources read back as
// they are written, and what a message or a playlist line shows of the
// bytes is safe on a terminal and names the same file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "list/m3u_cue_reader.h"
#include "text/printable.h"
#include "text/side_playlist_writer.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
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
  std::string text = format_total_time(seconds);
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
  auto length = [](const std::string& file, FileLength* length, std::string* error) {
    if (file.empty() || file[0] == 'x') {
      *error = "missing";
      return false;
    }
    // Samples at a rate the name's second byte decides.
    const std::int64_t rate = file.size() > 1 && file[1] == 'k' ? 44100 : 1000;
    *length = {
        (static_cast<std::int64_t>(file.size()) * 700 + static_cast<unsigned char>(file[0])) *
            rate / 1000,
        rate};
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

// The block as written again reads back to the same sources, and writing
// those gives the same bytes.
void check_sources(std::string_view bytes) {
  std::vector<SongSource> sources;
  std::string error;
  SourcesBase base = SourcesBase::kListFolder;
  const SourcesStatus status = read_song_sources(bytes, &sources, &error, &base);
  if (status == SourcesStatus::kBad) FUZZ_CHECK(error.rfind("line ", 0) == 0);
  if (status != SourcesStatus::kOk) return;
  for (const SongSource& source : sources) {
    FUZZ_CHECK(source.number >= 1 && source.number <= 99);
    FUZZ_CHECK(!source.location.empty());
    FUZZ_CHECK(source.title.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(source.length_ms >= 0 && source.length_ms < std::int64_t{1000000000000});
    if (source.kind == SongSource::Kind::kUrl) continue;
    FUZZ_CHECK(source.location.find('\0') == std::string::npos);
    if (source.kind == SongSource::Kind::kTrack) {
      FUZZ_CHECK(source.start_frames >= 0 && source.end_frames > source.start_frames);
    }
  }
  const std::string text = song_sources_text(sources, base);
  std::vector<SongSource> again;
  SourcesBase base_again = SourcesBase::kListFolder;
  FUZZ_CHECK(read_song_sources(text, &again, &error, &base_again) == SourcesStatus::kOk);
  FUZZ_CHECK(base_again == base);
  FUZZ_CHECK(again.size() == sources.size());
  for (size_t i = 0; i < sources.size(); ++i) {
    FUZZ_CHECK(again[i].number == sources[i].number && again[i].kind == sources[i].kind);
    FUZZ_CHECK(again[i].title == sources[i].title);
    FUZZ_CHECK(again[i].start_frames == sources[i].start_frames);
    FUZZ_CHECK(again[i].end_frames == sources[i].end_frames);
    FUZZ_CHECK(again[i].length_ms == sources[i].length_ms);
    if (sources[i].kind != SongSource::Kind::kUrl) {
      FUZZ_CHECK(again[i].location == sources[i].location);
    }
  }
  FUZZ_CHECK(song_sources_text(again, base_again) == text);
}

// Any bytes as a file name: percent-encoded and back, shown in a message,
// and named on a playlist line that the M3U reader takes back as that file.
void check_names(std::string_view bytes) {
  std::string back;
  const std::string encoded = percent_encoded(bytes);
  FUZZ_CHECK(percent_decoded(encoded, &back) && back == bytes);
  FUZZ_CHECK(encoded.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789-._~!$&'()*+,;=:@/%") == std::string::npos);

  // Shown again, the shown text changes only by its doubled backslashes:
  // it holds no control character and no byte that is not UTF-8.
  const std::string shown = printable_for_terminal(bytes);
  std::string doubled;
  for (char c : shown) doubled += c == '\\' ? std::string("\\\\") : std::string(1, c);
  FUZZ_CHECK(printable_for_terminal(shown) == doubled);

  if (bytes.empty() || bytes.find('\0') != std::string_view::npos) return;
  const std::string absolute = "/music/" + std::string(bytes);
  const std::string line = playlist_location(bytes, absolute);
  FUZZ_CHECK(line.find_first_of("\n\r") == std::string::npos);
  auto entries = read_m3u(line + "\n");
  FUZZ_CHECK(entries.size() == 1 && entries[0].local);
  if (line.rfind("file://", 0) == 0) {
    FUZZ_CHECK(entries[0].location == absolute);
  } else if (line.rfind("./", 0) == 0 && bytes.rfind("./", 0) != 0) {
    FUZZ_CHECK(entries[0].location == "./" + std::string(bytes));
  } else {
    FUZZ_CHECK(entries[0].location == bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_m3u(bytes);
  check_cue(bytes);
  check_sources(bytes);
  check_names(bytes.substr(0, 4096));
  return 0;
}
