// The fit check before the work: the side's length from its playlist and
// its songs' headers (through the media layer), so that a side that cannot
// fit its window or its file is refused at once rather than after minutes
// of decoding. The exact check on the decoded samples (render_side) stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/side_layout.h"
#include "audio/side_render.h"
#include "audio/side_sink.h"
#include "port/env.h"

namespace reelcalc {

// What a song plays at the side's rate, as far as is known before it is
// decoded: `samples` exactly where its file's headers state its length
// (a whole file), else at the least (a CUE track's span, a sample short for
// the rounding of its ends; or its listed time less a second, a listed time
// being its audio's rounded up, and a song a second shorter refused as
// damaged).
struct SongLength {
  std::int64_t samples = 0;
  bool exact = false;
};

// The length of song at rate; its file read through env only as a plain
// file (the system's where none is named), and only the parts the media
// layer asks for.
SongLength song_length_before_decoding(Env& env, const SideSong& song, std::int64_t rate);
SongLength song_length_before_decoding(const SideSong& song, std::int64_t rate);

// The refusal of a side of `samples` at rate past its window of
// max_seconds, its songs playing song_samples, before decoding and after
// alike:
//   the side plays 45:03.512, past its 45:00 by 0:03.512: longer than
//   listed: song 4, Blue Moon plays 3:33.021, listed as 3:30
// or, where no song plays longer than listed, "...: the lead-in takes it
// past the window" (the parts the side has).
std::string past_window_refusal(const std::vector<SideSong>& songs,
                                const std::vector<std::int64_t>& song_samples,
                                const SideParts& parts, std::int64_t samples,
                                std::int64_t max_seconds, std::int64_t rate);

// Why the side cannot be rendered whatever its songs hold, or "": with its
// parts (the tone, the lead-in, the lead-out) and gap_seconds between two
// songs it plays past its window of max_seconds, or takes more than a WAV
// file holds (4 GiB) at rate and bits. Where every song's length is exact
// the refusal is past_window_refusal's; else it says what the side plays
// at the least.
std::string side_fit_refusal(const std::vector<SideSong>& songs,
                             const std::vector<SongLength>& lengths, std::int64_t gap_seconds,
                             const SideParts& parts, std::int64_t max_seconds, std::int64_t rate,
                             int bits, SideFormat format);

}  // namespace reelcalc
