// The parts of a side around its songs and the rules that size them, free
// of the audio libraries so that the page can compile them too: the level
// tone a deck's record level is set by, the lead-in and lead-out, what the
// window leaves, the one gain that puts the side's highest peak where it
// is asked, and a song's gain held under full scale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace reelcalc {

// The level tone's defaults: a sine of 1 kHz whose crests reach -18 dBFS.
constexpr double kToneHz = 1000.0;
constexpr double kToneLevelDb = -18.0;

// What a side holds besides its songs and pauses, in the order it plays:
// the tone, the lead-in, the songs, the lead-out.
struct SideParts {
  std::int64_t tone_ms = 0;
  double tone_hz = kToneHz;
  double tone_level_db = kToneLevelDb;
  std::int64_t lead_in_ms = 0;
  std::int64_t lead_out_ms = 0;
};

// Why a song plays quieter than it was asked to.
enum class GainHeld {
  kNo,
  kCeiling,    // its loudness target would take its true peak past the ceiling
  kFullScale,  // its samples would pass full scale
};

// What a song's line says of its gain: its loudness where matched
// ("-23.1 LUFS", "silent"), else its largest sample ("peak +3.5 dBFS"),
// the gain, and where it is held, what it reaches and why:
//   -23.1 LUFS, gain +3.6 dB, -19.4 LUFS, held under -1 dBTP
//   peak +3.5 dBFS, gain -3.5 dB, held under full scale
std::string song_gain_text(bool measured, double loudness, double sample_peak, double gain_db,
                           GainHeld held, double reached);

// Milliseconds as samples at rate, rounded down.
std::int64_t samples_of_ms(std::int64_t ms, std::int64_t rate);

// The samples of the tone, the lead-in and the lead-out together.
std::int64_t side_parts_samples(const SideParts& parts, std::int64_t rate);

// Frames [from, from + frames) of the level tone as integers of `bits`
// bits, interleaved stereo, both channels alike: a sine from phase 0,
// rounded to the nearest step (no dither, so that it measures clean) and
// held within the largest sample either way.
void level_tone(double hz, double level_db, int bits, std::int64_t rate, std::int64_t from,
                std::size_t frames, std::int32_t* out);

// "2:06 of tape left": what the window's maximum leaves after a side of
// `samples`, in whole seconds rounded down, so that it never reads longer
// than there is.
std::string tape_left_text(std::int64_t samples, std::int64_t max_samples, std::int64_t rate);

// "Artist - Title" split at its first " - " into *performer and *title;
// false (and nothing set) where the title has not that form.
bool split_artist_title(const std::string& text, std::string* performer, std::string* title);

// The one gain in dB that puts a side whose highest true peak is
// `true_peak` (linear, 1 full scale) at `target` dBFS; 0 for silence.
double side_peak_gain_db(double true_peak, double target);

// A song's true peak (linear) once its own gain of `gain_db` is applied:
// what the side's one gain for its peak is taken from, the highest of them.
double gained_peak(double true_peak, double gain_db);

// Places `count` songs in a side: the first at `first`, each next `gap`
// samples after the one before ends, place(i, start) told each start in
// turn. length(i) gives song i's samples, or nothing while they are not
// known (the song still decoding): the placing stops there, that song
// placed. Returns where the last song placed ends (the start of the one
// whose length is not known, where one is not).
template <typename Length, typename Place>
std::int64_t place_songs(std::size_t count, std::int64_t first, std::int64_t gap, Length&& length,
                         Place&& place) {
  std::int64_t at = first;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) at += gap;
    place(i, at);
    const std::optional<std::int64_t> samples = length(i);
    if (!samples) break;
    at += *samples;
  }
  return at;
}

// The gain in dB at most `gain_db` under which a song whose largest sample
// is `sample_peak` (linear) stays under full scale in `bits` bits, a step
// of dither either way included; `gain_db` itself where it already does.
double full_scale_gain_db(double sample_peak, double gain_db, int bits);

// A song's gain in dB in the side: its own (own_db, its matched loudness)
// and the side's (side_db, for its peak), held under full scale as
// full_scale_gain_db holds it; *held says whether it was. A song that
// passes unchanged (`exact`, its samples integers of `bits`, and no gain)
// is never held: its integers already fit.
double song_side_gain_db(double own_db, double side_db, double sample_peak, bool exact, int bits,
                         bool* held);

}  // namespace reelcalc
