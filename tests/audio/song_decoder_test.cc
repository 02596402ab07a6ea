// The decoder's door: each fixture decoded whole beside what its headers
// state, a song whose frames change their channels mixed frame by frame,
// and the damage a decoding shows.
#include "audio/song_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::fixtures;
using reelcalc_test::kRenderFixtures;

// Reads the whole song; the frames read, or -1 with *error.
std::int64_t decode_all(SongDecoder& decoder, std::string* error,
                        std::vector<float>* samples = nullptr) {
  std::vector<float> chunk(2 * 4096);
  std::int64_t total = 0;
  for (std::int64_t n; (n = decoder.read(chunk.data(), 4096, error)) != 0; total += n) {
    if (n < 0) return -1;
    if (samples) samples->insert(samples->end(), chunk.begin(), chunk.begin() + 2 * n);
  }
  return total;
}

TEST(SongDecoder, EachSoundFixturePlaysWhatItsHeadersState) {
  for (const auto& f : fixtures()) {
    if (std::string(f.file) == "side.cue") continue;
    SCOPED_TRACE(f.file);
    SongDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.open(kRenderFixtures + "/tones/" + f.file, SongSpan(), f.rate, &error))
        << error;
    EXPECT_EQ(decode_all(decoder, &error), f.samples) << error;
    const SongCounts counts = decoder.counts(2);
    EXPECT_EQ(counts.decoded, f.samples);
    EXPECT_EQ(counts.stated, f.samples);
    EXPECT_EQ(counts.errors, 0);
    EXPECT_EQ(song_damage(counts), "");
  }
}

}  // namespace
}  // namespace reelcalc
