/*
 * Turns counts from audio headers and gapless text into samples played and milliseconds. The
 * gapless path runs from hex_words, which splits and bounds the text, through read_itunes_gapless,
 * which picks three fields, to itunes_played_samples, which holds them against the stream's
 * length. The other functions work alone on plain values, and nothing is kept between calls.
 */
#include "media/length_rules.h"

#include <vector>

#include "text/ascii_text.h"

namespace reelcalc {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0'; }

// The words of text between blanks, each of up to 16 hex digits; false for
// any other word.
bool hex_words(std::string_view text, std::vector<std::int64_t>* words) {
  size_t i = 0;
  while (i < text.size()) {
    if (is_blank(text[i])) {
      ++i;
      continue;
    }
    size_t begin = i;
    std::uint64_t value = 0;
    for (; i < text.size() && !is_blank(text[i]); ++i) {
      int digit = hex_value(text[i]);
      if (digit < 0 || i - begin >= 16) return false;
      value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    // Sixteen digits just fill 64 bits; a value past the limit becomes one more than it, so the
    // signed cast is in range and the caller's check still refuses it.
    words->push_back(value > static_cast<std::uint64_t>(kMostSamples)
                         ? kMostSamples + 1
                         : static_cast<std::int64_t>(value));
  }
  return true;
}

}  // namespace

bool must_count_mpeg_frames(std::int64_t taglib_frames, std::int64_t decoder_frames) {
  // Two zeros agree but mean no count, so equality alone is not enough.
  return taglib_frames <= 0 || taglib_frames != decoder_frames;
}

bool read_itunes_gapless(std::string_view text, ItunesGapless* gapless) {
  std::vector<std::int64_t> words;
  if (!hex_words(text, &words) || words.size() < 4) return false;
  // The leading word is not checked, so its size does not matter.
  for (size_t i = 1; i < 4; ++i) {
    if (words[i] > kMostSamples) return false;
  }
  gapless->delay = words[1];
  gapless->padding = words[2];
  gapless->samples = words[3];
  return true;
}

std::int64_t itunes_played_samples(std::string_view text, std::int64_t stream_ms,
                                   std::int64_t rate) {
  ItunesGapless gapless;
  // At 44100 and 1000 ms, delay plus samples may reach 44144: 44144000 is within 1001 * 44100 =
  // 44144100, 44145000 is not.
  if (!read_itunes_gapless(text, &gapless) || gapless.samples <= 0 || rate <= 0 ||
      rate > kMostSampleRate || stream_ms <= 0 || stream_ms > kMostSamples)
    return 0;
  // The stream's milliseconds are rounded down: it may hold up to one more.
  if ((gapless.delay + gapless.samples) * 1000 > (stream_ms + 1) * rate) return 0;
  return gapless.samples;
}

std::int64_t ogg_flac_samples(std::int64_t streaminfo_samples, std::int64_t last_granule) {
  if (streaminfo_samples > 0) return streaminfo_samples;
  return last_granule > 0 ? last_granule : 0;
}

std::int64_t opus_pre_skip(std::string_view head) {
  if (head.size() < 19 || head.substr(0, 8) != "OpusHead") return -1;
  // Little-endian: bytes 0x38 0x01 give 312.
  return static_cast<unsigned char>(head[10]) | static_cast<unsigned char>(head[11]) << 8;
}

std::int64_t ogg_played_samples(std::int64_t first_granule, std::int64_t last_granule,
                                std::int64_t pre_skip) {
  if (first_granule < 0 || last_granule <= 0 || last_granule > kMostSamples || pre_skip < 0)
    return 0;
  const std::int64_t samples = last_granule - first_granule - pre_skip;
  return samples > 0 ? samples : 0;
}

std::int64_t milliseconds_of_samples(std::int64_t samples, std::int64_t rate) {
  if (samples <= 0 || rate <= 0) return 0;
  // Splitting off whole seconds keeps the products small: 66150 at 44100 gives 1000 + 500.
  return samples / rate * 1000 + samples % rate * 1000 / rate;
}

std::int64_t milliseconds_rounded_up(std::int64_t samples, std::int64_t rate) {
  if (samples <= 0 || rate <= 0) return 0;
  // 44101 at 44100 gives 1000 + 45099 / 44100 = 1001.
  return samples / rate * 1000 + (samples % rate * 1000 + rate - 1) / rate;
}

}  // namespace reelcalc
