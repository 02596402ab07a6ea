// A side rendered into one audio file: its songs decoded side by side on
// the machine's cores, each once, into a spool file of its own beside the
// output as floats (measured as they decode), then gained, shaped and
// encoded in pieces on all the cores and written in order with the exact
// pauses, so that memory stays bounded however long the side.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/side_layout.h"
#include "audio/side_sink.h"
#include "audio/song_decoder.h"
#include "port/env.h"
#include "text/side_plan.h"

namespace reelcalc {

struct SideSong {
  std::string path;                 // the audio file
  FileInfo file;                    // the file found there when checked, where it was
  std::string title;                // for messages
  std::int64_t listed_seconds = 0;  // its time in the plan
  SongSpan span;
};

struct RenderSettings {
  int rate = 44100;
  int bits = 16;
  SideParts parts;                 // the tone, the lead-in and the lead-out
  std::optional<double> loudness;  // the target in LUFS, when matched
  std::optional<double> peak;      // the side's highest true peak in dBFS, when set
  unsigned threads = 0;            // the work at once; 0: the machine's cores, up to 16
  // A FLAC side's TITLE and ENCODER; its CUESHEET marks the tone (where
  // there is one, as a track of its own) and each song.
  std::string title;
  std::string encoder;
};

struct SongRendered {
  std::int64_t start = 0;    // its first sample's place in the side
  std::int64_t samples = 0;  // the samples it plays
  bool measured = false;     // loudness matched: the figure below
  double loudness = 0.0;     // LUFS as measured
  double gain_db = 0.0;      // its own gain, the side's (--peak) apart
  GainHeld held = GainHeld::kNo;
  double reached = 0.0;      // LUFS it reaches, where measured
  double sample_peak = 0.0;  // its largest sample as decoded, linear
};

struct SideRendered {
  std::int64_t samples = 0;      // the whole side's, tone, lead-in and pauses included
  std::int64_t max_samples = 0;  // the window's maximum at the side's rate
  std::int32_t peak = 0;         // the largest sample's size
  std::int64_t tone_samples = 0;
  std::int64_t lead_in_samples = 0;
  std::optional<double> side_gain_db;  // with a peak asked: the gain of the whole side
  std::vector<SongRendered> songs;
};

// What the renderer says while it works: a song about to be written (with
// its figures), and the samples written so far.
struct RenderEvents {
  std::function<void(std::size_t song, const SongRendered&)> song_written;
  std::function<void(std::int64_t written)> progress;
};

// Renders the tone, the lead-in, the songs gap_seconds apart and the
// lead-out into the file open on handle in env (or on the system's
// descriptor fd) in `format`, with spool files in spool_folder, and
// checks the side against its window of max_seconds before the file is
// finished. False with the message for a song that cannot be decoded, a
// failed write, or a side that runs past its window (by how much, naming
// the songs that play longer than their listed time, else the parts
// around them).
bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 Env& env, int handle, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error);
bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 int fd, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error);

}  // namespace reelcalc
