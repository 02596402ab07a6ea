// The FLAC writer the page's module compiles (FlacSideStream, fed the
// side's samples in order, in whatever parts they come) gives
// reelcalc-render's bytes: each side rendered as FLAC and as WAV, the
// WAV's samples streamed again, the two files compared byte for byte.
#include "audio/flac_side.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/side_render.h"
#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::kRenderFixtures;
using reelcalc_test::ScratchDir;

// Both halves of the comparison take this pause: render_into hands it to render_side in seconds,
// and streamed turns it into samples at the side's rate. Were they to differ, the stream would
// miss the start of the second song.
constexpr std::int64_t kGapSeconds = 1;

// Appends the low `bytes` bytes of `v`, least first. A negative sample cast to unsigned keeps its
// two's complement bits, so -2 written in 2 bytes gives FE FF.
void put_le(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A song of seven seconds at 44.1 kHz, longer than a piece at any rate:
// a tone in noise, its channels alike for a while (which the encoder's
// adaptive stereo codes as mid and side) and apart after.
std::string long_song() {
  const std::uint32_t frames = 7 * 44100;
  std::string wav = "RIFF";
  // The RIFF size leaves out its own 8 leading bytes: 36 of header and 4 for each frame, here 36 +
  // 308700 * 4 = 1234836.
  put_le(wav, 36 + frames * 4, 4);
  wav += "WAVEfmt ";
  // Two 16-bit fields share a word where they stand side by side, the first in the low half: PCM
  // with 2 channels, and 4 bytes a frame with 16 bits a sample.
  for (std::uint32_t v : {16u, 1u | 2u << 16, 44100u, 44100u * 4, 4u | 16u << 16})
    put_le(wav, v, 4);
  wav += "data";
  put_le(wav, frames * 4, 4);
  std::uint32_t noise = 1;
  // The noise comes from a fixed seed and wraps as unsigned, so every call gives the same song.
  // The tone stays within 8000 either way and the noise adds -512 to 511, so both channels fit 16
  // bits.
  for (std::uint32_t i = 0; i < frames; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double tone = 8000.0 * ((i / 441) % 2 ? 1 : -1) * (i % 3000) / 3000.0;
    const auto left =
        static_cast<std::int32_t>(tone) + static_cast<std::int32_t>(noise >> 22) - 512;
    const std::int32_t right =
        i < frames / 2 ? left : left / 2 + static_cast<std::int32_t>(noise >> 26);
    put_le(wav, static_cast<std::uint32_t>(left), 2);
    put_le(wav, static_cast<std::uint32_t>(right), 2);
  }
  return wav;
}

// Renders the same five songs in either format, returns the file's bytes and leaves the songs'
// places in `rendered`. Only long.wav starts with 'l', which picks its scratch path and its 7
// listed seconds.
std::string render_into(const RenderSettings& settings, SideFormat format, const ScratchDir& dir,
                        SideRendered* rendered) {
  std::vector<SideSong> songs;
  dir.write("long.wav", long_song());
  for (const char* file : {"long.wav", "tone.flac", "stereo.wav", "tone.ogg", "vbr-gapless.mp3"}) {
    SideSong song;
    song.path = file[0] == 'l' ? dir.file(file) : kRenderFixtures + "/tones/" + file;
    song.title = file;
    song.listed_seconds = file[0] == 'l' ? 7 : 2;
    songs.push_back(song);
  }
  const std::string name = dir.file("side");
  // Every render reuses this one name, so the file is emptied first: otherwise the end of a longer
  // earlier side could stay behind a shorter one.
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  EXPECT_GE(fd, 0);
  std::string error;
  EXPECT_TRUE(render_side(songs, kGapSeconds, 600, settings, format, fd, dir.path(), RenderEvents(),
                          rendered, &error))
      << error;
  ::close(fd);
  return dir.read("side");
}

// The WAV file's samples, interleaved, sign-extended from its bits.
std::vector<std::int32_t> wav_samples(const std::string& wav, int bits) {
  const std::size_t bytes = static_cast<std::size_t>(bits / 8);
  std::vector<std::int32_t> out;
  // The samples are taken to start after a 44-byte header and run to the file's end; the caller
  // checks their count against the rendered side.
  for (std::size_t at = 44; at + bytes <= wav.size(); at += bytes) {
    std::uint32_t v = 0;
    for (std::size_t b = 0; b < bytes; ++b)
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + b])) << (8 * b);
    // Moving the sample's top bit to bit 31 and back fills in its sign: in 24 bits, FFFFFE becomes
    // FFFFFE00, then -2.
    const int shift = 32 - bits;
    out.push_back(static_cast<std::int32_t>(v << shift) >> shift);
  }
  return out;
}

// The side streamed as the page streams it: the tone, the lead-in, each
// song after its pause, the lead-out; each run of samples in parts of
// `part` frames.
std::string streamed(const RenderSettings& settings, const SideRendered& rendered,
                     const std::vector<std::int32_t>& samples, std::size_t part) {
  FlacLabels labels;
  labels.title = settings.title;
  labels.encoder = settings.encoder;
  // The tone counts as a track of its own, so five songs after a tone make 6.
  labels.tracks = rendered.songs.size() + (rendered.tone_samples > 0 ? 1 : 0);
  FlacSideStream stream(settings.rate, settings.bits, settings.encoder.empty() ? nullptr : &labels);
  std::string error;
  std::string out;
  // Moves out what the stream has ready. Bytes left by a silence wait for the next call, which
  // keeps them in order, and the last call must follow finish().
  auto take = [&] {
    out.append(stream.pending().begin(), stream.pending().end());
    stream.pending().clear();
  };
  // `from` and `frames` count stereo frames, hence the factor 2 into the interleaved samples. A
  // run of no frames, as when there is no tone, adds nothing but is still cut.
  auto run = [&](std::int64_t from, std::int64_t frames) {
    for (std::int64_t at = 0; at < frames;) {
      const auto n = static_cast<std::size_t>(std::min<std::int64_t>(part, frames - at));
      EXPECT_TRUE(stream.add(samples.data() + 2 * (from + at), n, &error)) << error;
      at += static_cast<std::int64_t>(n);
      take();
    }
    EXPECT_TRUE(stream.cut(&error)) << error;
  };
  run(0, rendered.tone_samples);
  EXPECT_TRUE(stream.silence(rendered.lead_in_samples, &error));
  std::vector<std::int64_t> starts;
  for (std::size_t i = 0; i < rendered.songs.size(); ++i) {
    if (i > 0) {
      EXPECT_TRUE(stream.silence(kGapSeconds * settings.rate, &error));
    }
    starts.push_back(rendered.songs[i].start);
    EXPECT_EQ(stream.samples(), rendered.songs[i].start);
    run(rendered.songs[i].start, rendered.songs[i].samples);
  }
  // The lead-out is whatever remains up to the side's full length, and may be nothing.
  EXPECT_TRUE(stream.silence(rendered.samples - stream.samples(), &error));
  EXPECT_TRUE(stream.finish(&error)) << error;
  take();
  const std::vector<FlacTrackMark> marks =
      flac_track_marks(rendered.tone_samples, rendered.lead_in_samples, starts, settings.rate);
  const std::string header = stream.header(&marks);
  EXPECT_EQ(header.size(), stream.header(nullptr).size()) << "the header's place keeps its size";
  return header + out;
}

TEST(FlacSide, TheStreamGivesTheProgramsBytes) {
  struct Case {
    const char* what;
    int rate, bits;
    std::int64_t tone_ms, lead_in_ms, lead_out_ms;
    const char* encoder;
    std::size_t part;
  };
  // The part sizes go from one frame at a time to 200000 frames at once, as the bytes must not
  // depend on how the samples are split.
  const Case cases[] = {
      {"44.1 kHz, a tone and a lead-in, parts of a frame", 44100, 16, 4000, 1500, 0,
       "reelcalc-render 1", 1},
      {"44.1 kHz, parts smaller than a FLAC block", 44100, 16, 0, 0, 700, "reelcalc page 1", 1000},
      {"48 kHz 24-bit, parts past a piece", 48000, 24, 0, 250, 0, "x", 200000},
      {"8 kHz, no labels, the page's parts", 8000, 16, 1000, 0, 1000, "", 65536},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RenderSettings settings;
    settings.rate = c.rate;
    settings.bits = c.bits;
    settings.parts.tone_ms = c.tone_ms;
    settings.parts.lead_in_ms = c.lead_in_ms;
    settings.parts.lead_out_ms = c.lead_out_ms;
    settings.title = "Combination 1, side A";
    settings.encoder = c.encoder;
    SideRendered as_flac, as_wav;
    const std::string flac = render_into(settings, SideFormat::kFlac, dir, &as_flac);
    const std::string wav = render_into(settings, SideFormat::kWav, dir, &as_wav);
    ASSERT_EQ(as_wav.samples, as_flac.samples);
    // The WAV supplies the samples for the stream, so the comparison rests on both renders having
    // shaped the songs alike.
    const std::vector<std::int32_t> samples = wav_samples(wav, c.bits);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(2 * as_wav.samples));
    const std::string ours = streamed(settings, as_wav, samples, c.part);
    // The sizes must match before the bytes are compared: std::mismatch reads `flac` for as long
    // as `ours` lasts, and would run past the end of a shorter one.
    ASSERT_EQ(ours.size(), flac.size());
    EXPECT_TRUE(ours == flac) << "the first byte that differs: "
                              << std::mismatch(ours.begin(), ours.end(), flac.begin()).first -
                                     ours.begin();
  }
}

}  // namespace
}  // namespace reelcalc
