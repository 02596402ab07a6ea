// How long a song plays, decided from what its file's headers tell, as
// plain values: the rules that keep a planned side from overrunning its
// tape, for reelcalc-list, the page and reelcalc-render alike. Nothing here
// touches the disk or a library.
#pragma once

#include <cstdint>
#include <string_view>

namespace reelcalc {

// The most samples any length read here may count: far above any song (a
// month of samples at 384 kHz) and any sample rate, and small enough that
// no sum or product a reader makes of counts and rates can overflow.
constexpr std::int64_t kMostSamples = std::int64_t{1} << 40;
constexpr std::int64_t kMostSampleRate = std::int64_t{1} << 20;

// True when an MPEG file's frames must be counted one by one: unless both
// TagLib and the decoder found the same frame count in its Xing or Info
// header, its length would be an estimate from the bit rate. 0 stands for
// no count found.
bool must_count_mpeg_frames(std::int64_t taglib_frames, std::int64_t decoder_frames);

// iTunes gapless data, the iTunSMPB text of an M4A file:
// " 00000000 00000840 000001CA 0000000000046E00 ..." in hex, the encoder's
// delay, its padding and the number of samples the song has.
struct ItunesGapless {
  std::int64_t delay = 0;
  std::int64_t padding = 0;
  std::int64_t samples = 0;
};

// Reads iTunSMPB text; false unless it holds at least those four fields
// after the leading one, each of hex digits only.
bool read_itunes_gapless(std::string_view text, ItunesGapless* gapless);

// The samples a song plays by its iTunSMPB text, in a stream that lasts
// stream_ms milliseconds (rounded down, as TagLib gives it) at rate samples
// a second; 0 when the text gives no count or one that, with the delay,
// does not fit the stream (stale data from an earlier encoding), so that
// the stream's own length stands.
std::int64_t itunes_played_samples(std::string_view text, std::int64_t stream_ms,
                                   std::int64_t rate);

// The samples of an Ogg FLAC stream: its STREAMINFO count where the
// encoder filled it in, else the granule position of its last page, which
// counts the samples up to there (0 when neither tells, -1 being no
// position).
std::int64_t ogg_flac_samples(std::int64_t streaminfo_samples, std::int64_t last_granule);

// The pre-skip of an Opus stream, from its first packet ("OpusHead"): the
// samples at 48 kHz that the decoder drops at the start. -1 for a packet
// that is no Opus header.
std::int64_t opus_pre_skip(std::string_view head);

// The samples an Ogg stream (Vorbis, Opus, Speex) plays: the granule
// position of its last page, which counts the samples up to its end, less
// that of its first page and the pre-skip the decoder drops (Opus; 0 for
// the others). 0 where they tell no length (-1 is no position).
std::int64_t ogg_played_samples(std::int64_t first_granule, std::int64_t last_granule,
                                std::int64_t pre_skip);

// samples at rate a second in whole milliseconds, rounded down as TagLib
// rounds; 0 for no rate.
std::int64_t milliseconds_of_samples(std::int64_t samples, std::int64_t rate);

// The same rounded up: the milliseconds a song needs in full.
std::int64_t milliseconds_rounded_up(std::int64_t samples, std::int64_t rate);

}  // namespace reelcalc
