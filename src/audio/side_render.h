// A side rendered into one audio file: its songs decoded side by side on
// the machine's cores, each into a spool file of its own beside the output,
// and written in order with the exact pauses, so that memory stays bounded
// however long the side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/side_sink.h"
#include "audio/song_decoder.h"
#include "text/side_plan.h"

namespace reelcalc {

struct SideSong {
  std::string path;                 // the audio file
  std::string title;                // for messages
  std::int64_t listed_seconds = 0;  // its time in the plan
  SongSpan span;
};

struct RenderSettings {
  int rate = 44100;
  int bits = 16;
  std::int64_t lead_in_ms = 0;     // silence before the first song
  std::optional<double> loudness;  // the target in LUFS, when matched
  unsigned threads = 0;            // songs decoded at once; 0: the machine's cores, up to 16
};

struct SongRendered {
  std::int64_t start = 0;    // its first sample's place in the side
  std::int64_t samples = 0;  // the samples it plays
  bool measured = false;     // loudness matched: the two figures below
  double loudness = 0.0;     // LUFS as measured
  double gain_db = 0.0;
};

struct SideRendered {
  std::int64_t samples = 0;      // the whole side's, lead-in and pauses included
  std::int64_t max_samples = 0;  // the window's maximum at the side's rate
  std::int32_t peak = 0;         // the largest sample's size
  std::vector<SongRendered> songs;
};

// What the renderer says while it works: a song about to be written (with
// its figures), and the samples written so far.
struct RenderEvents {
  std::function<void(std::size_t song, const SongRendered&)> song_written;
  std::function<void(std::int64_t written)> progress;
};

// Renders the songs, gap_seconds apart, into fd in `format`, with spool
// files in spool_folder, and checks the side against its window of
// max_seconds before the file is finished. False with the message for a
// song that cannot be decoded, a failed write, or a side that runs past its
// window (naming the songs that play longer than their listed time).
bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 int fd, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error);

}  // namespace reelcalc
