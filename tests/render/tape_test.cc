// What a tape maker records from: the level tone, the lead-out and the
// tape left measured from the rendered file itself, one true peak for the
// side by the program's meter and by libebur128 on the file's samples, the
// FLAC's own cue sheet and tags read back by metaflac, a song that would
// pass full scale lowered and said, and every side into one folder.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "audio/loudness.h"
#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

std::int64_t at_rate(std::int64_t samples, std::int64_t from, std::int64_t to) {
  return (samples * to * 2 + from) / (from * 2);
}

// A side of two songs a second apart, by hand as reelcalc writes it, the
// first titled "Artist - Title": tone.wav (11111 samples at 8 kHz) and
// tone.flac (10007), in a window of `window`.
class TapeSide : public ::testing::Test {
 protected:
  void SetUp() override { copy_fixtures(dir_.path()); }

  void write_side(const std::string& name, const std::string& window,
                  const std::string& first = "tone.wav") {
    dir_.write(name, "#EXTM3U\n# Combination 1: 2 songs, 0:05 of " + window +
                         ", 0:01 unused\n# 0:01 between two songs\n#EXTINF:2,Low Tide - "
                         "Kingfisher\n" +
                         first + "\n#EXTINF:2,Flac Tone\ntone.flac\n");
  }

  // The side's songs and pause at rate, in samples.
  static std::int64_t songs_samples(int rate) {
    return at_rate(11111, 8000, rate) + rate + at_rate(10007, 8000, rate);
  }

  ScratchDir dir_;
};

std::string seconds_text(std::int64_t samples, int rate) {
  const std::int64_t ms = (samples * 1000 + rate - 1) / rate;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

TEST_F(TapeSide, ToneLeadInAndLeadOutAsMeasured) {
  write_side("mix.m3u8", "0:20");
  const struct {
    std::vector<std::string> options;
    double hz, level;
  } cases[] = {
      {{}, 1000, -18},
      {{"--tone-hz=440", "--tone-level=-12.5"}, 440, -12.5},
  };
  const int rate = 44100;
  const std::int64_t tone = 110250, lead_in = 44100, lead_out = 66150;  // 2.5 s, 1 s, 1.5 s
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hz);
    std::vector<std::string> args = {"--tone=2.5", "--lead-in=1", "--lead-out=1.5", "-o",
                                     "mix.wav"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back("mix.m3u8");
    RunResult result = run_render(dir_.path(), args);
    ASSERT_EQ(result.status, 0) << result.err;
    const Samples side = read_wav(dir_.file("mix.wav"));
    ASSERT_EQ(side.frames(), tone + lead_in + songs_samples(rate) + lead_out);

    // The tone: both channels alike, its crest at the level, its cycles
    // counted by the upward crossings of zero, sound to its last sample
    // and digital silence after it.
    std::int32_t largest = 0;
    std::int64_t rises = 0, last_sound = -1;
    for (std::int64_t f = 0; f < tone + lead_in; ++f) {
      ASSERT_EQ(side.at(f, 0), side.at(f, 1)) << f;
      largest = std::max(largest, std::abs(side.at(f, 0)));
      if (f > 0 && side.at(f - 1, 0) < 0 && side.at(f, 0) >= 0) ++rises;
      if (side.at(f, 0) != 0) last_sound = f;
    }
    EXPECT_NEAR(20 * std::log10(largest / 32768.0), c.level, 0.05);
    EXPECT_NEAR(static_cast<double>(rises) / 2.5, c.hz, 1.0);
    EXPECT_EQ(last_sound + 1, tone);

    // The lead-out: digital silence of its exact length ends the side.
    std::int64_t sound = 0;
    for (std::int64_t f = side.frames() - lead_out; f < side.frames(); ++f)
      sound += side.at(f, 0) != 0 || side.at(f, 1) != 0;
    EXPECT_EQ(sound, 0);
  }
}

// The INDEX lines of each TRACK of a cue sheet, as the lines stand.
std::vector<std::vector<std::string>> track_indexes(const std::string& sheet) {
  std::vector<std::vector<std::string>> tracks;
  std::istringstream in(sheet);
  for (std::string line; std::getline(in, line);) {
    if (line.find("TRACK ") != std::string::npos) tracks.emplace_back();
    const std::size_t at = line.find("INDEX ");
    if (at != std::string::npos && !tracks.empty()) tracks.back().push_back(line.substr(at));
  }
  return tracks;
}

// "INDEX 01 01:02:03" as samples at rate, from its CUE frame.
std::string index_as_samples(const std::string& index, int rate) {
  const std::string t = index.substr(9);
  const std::int64_t frame =
      (std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 75 + std::stoll(t.substr(6));
  return index.substr(0, 9) + std::to_string(frame * rate / 75);
}

TEST_F(TapeSide, EmbeddedCueSheetAndTagsReadBackByMetaflac) {
  if (run_shell(dir_.path(), "command -v metaflac").status != 0)
    GTEST_SKIP() << "metaflac is not installed (scripts/install-deps installs it)";
  write_side("mix.m3u8", "0:20");
  for (int rate : {44100, 8000}) {
    SCOPED_TRACE(rate);
    RunResult result = run_render(
        dir_.path(), {"--rate=" + std::to_string(rate), "--tone=2", "--lead-in=1.5", "mix.m3u8"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string sheet = dir_.read("mix.cue");
    // The tone and the lead-in as marks of their own, the artist apart.
    EXPECT_NE(sheet.find("  TRACK 01 AUDIO\n    TITLE \"Level tone\"\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    PERFORMER \"Low Tide\"\n"
                         "    TITLE \"Kingfisher\"\n    INDEX 00 00:02:00\n"
                         "    INDEX 01 00:03:37\n  TRACK 03 AUDIO\n    TITLE \"Flac Tone\"\n"),
              std::string::npos)
        << sheet;
    RunResult exported = run_shell(dir_.path(), "metaflac --export-cuesheet-to=- mix.flac");
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto beside = track_indexes(sheet);
    const auto inside = track_indexes(exported.out);
    ASSERT_EQ(beside.size(), 3u);
    ASSERT_EQ(inside.size(), beside.size()) << exported.out;
    // A CD's sheet at 44.1 kHz reads back in frames; any other in samples.
    for (std::size_t t = 0; t < beside.size(); ++t) {
      ASSERT_EQ(inside[t].size(), beside[t].size()) << t;
      for (std::size_t i = 0; i < beside[t].size(); ++i)
        EXPECT_EQ(inside[t][i], rate == 44100 ? beside[t][i] : index_as_samples(beside[t][i], rate))
            << t;
    }
    const std::int64_t total = 2 * rate + rate * 3 / 2 + songs_samples(rate);
    EXPECT_NE(
        exported.out.find("REM FLAC__lead-out " + std::string(rate == 44100 ? "170 " : "255 ") +
                          std::to_string(total) + "\n"),
        std::string::npos)
        << exported.out;
    RunResult tags =
        run_shell(dir_.path(), "metaflac --show-tag=TITLE --show-tag=ENCODER mix.flac");
    EXPECT_EQ(tags.out, std::string("TITLE=Combination 1\nENCODER=reelcalc-render ") +
                            REELCALC_VERSION + "\n");
    // The samples are all there behind the labels.
    EXPECT_EQ(read_flac(dir_.file("mix.flac")).frames(), total);
  }
}

// The true peak of a side's file, linear, by libebur128 on its samples.
double file_true_peak(const Samples& side) {
  ebur128_state* meter =
      ebur128_init(2, static_cast<unsigned long>(side.rate), EBUR128_MODE_TRUE_PEAK);
  const double scale = 1.0 / static_cast<double>(1 << (side.bits - 1));
  std::vector<double> frames(side.data.begin(), side.data.end());
  for (double& v : frames) v *= scale;
  ebur128_add_frames_double(meter, frames.data(), static_cast<std::size_t>(side.frames()));
  double left = 0, right = 0;
  ebur128_true_peak(meter, 0, &left);
  ebur128_true_peak(meter, 1, &right);
  ebur128_destroy(&meter);
  return std::max(left, right);
}

// The same by the program's own meter.
double program_true_peak(const Samples& side) {
  reelcalc::LoudnessMeter meter(side.rate, false);
  const double scale = 1.0 / static_cast<double>(1 << (side.bits - 1));
  std::vector<float> frames;
  for (std::int32_t v : side.data) frames.push_back(static_cast<float>(v * scale));
  meter.add(frames.data(), static_cast<std::size_t>(side.frames()));
  return meter.true_peak();
}

TEST_F(TapeSide, OneTruePeakForTheSide) {
  write_side("mix.m3u8", "0:20");
  const struct {
    std::vector<std::string> options;
    double peak;
  } cases[] = {
      {{"--peak=-3"}, -3},
      {{"--peak=-0.5", "--bits=24"}, -0.5},
      {{"--loudness=-20", "--peak=-1"}, -1},
      {{"--peak=-9", "--tone=1"}, -9},  // the tone at -18 stays under it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options.back());
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "mix.wav", "mix.m3u8"});
    RunResult result = run_render(dir_.path(), args);
    ASSERT_EQ(result.status, 0) << result.err;
    const Samples side = read_wav(dir_.file("mix.wav"));
    ASSERT_GT(side.frames(), 0);
    EXPECT_NEAR(20 * std::log10(program_true_peak(side)), c.peak, 0.1);
    EXPECT_NEAR(20 * std::log10(file_true_peak(side)), c.peak, 0.2);
    EXPECT_NE(result.out.find(" dB to " +
                              std::string(c.peak > -1    ? "-0.5"
                                          : c.peak == -1 ? "-1.0"
                                          : c.peak == -3 ? "-3.0"
                                                         : "-9.0") +
                              " dBTP, "),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(", side gain "), std::string::npos) << result.out;
  }
}

TEST_F(TapeSide, SideThatDoesNotFitIsRefusedByHowMuch) {
  write_side("mix.m3u8", "0:06");
  const std::vector<std::string> before = names_in(dir_.path());
  RunResult result =
      run_render(dir_.path(), {"--tone=3", "--lead-out=2.5", "-o", "mix.wav", "mix.m3u8"});
  EXPECT_EQ(result.status, 1);
  const std::int64_t total = 3 * 44100 + 110250 + songs_samples(44100);
  EXPECT_NE(result.err.find("mix.m3u8: the side plays " + seconds_text(total, 44100) +
                            ", past its 0:06 by " + seconds_text(total - 6 * 44100, 44100) +
                            ": the tone and the lead-out take it past the window; nothing "
                            "written\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(names_in(dir_.path()), before);
}

TEST_F(TapeSide, TapeLeftAgainstTheWindow) {
  const struct {
    const char* window;
    std::vector<std::string> options;
    std::int64_t parts;  // samples at 44.1 kHz besides the songs
  } cases[] = {
      {"0:06", {}, 0},
      {"0:06", {"--lead-out=2"}, 88200},
      {"1:10", {"--tone=30", "--lead-in=2"}, 32 * 44100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    write_side("mix.m3u8", c.window);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "mix.wav", "mix.m3u8"});
    RunResult result = run_render(dir_.path(), args);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::int64_t window = std::stoll(c.window) * 60 + std::stoll(std::string(c.window + 2));
    const std::int64_t samples = read_wav(dir_.file("mix.wav")).frames();
    EXPECT_EQ(samples, c.parts + songs_samples(44100));
    const std::int64_t left = (window * 44100 - samples) / 44100;
    char text[64];
    std::snprintf(text, sizeof text, ", %lld:%02lld of tape left\n",
                  static_cast<long long>(left / 60), static_cast<long long>(left % 60));
    EXPECT_NE(result.out.find(text), std::string::npos) << result.out << text;
  }
}

// A WAV of 32-bit floats whose samples pass full scale, as a lossy song
// may decode: a sine of 440 Hz at 1.5 (+3.5 dBFS) and 1.2.
std::string hot_wav(int rate, int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    for (double size : {1.5, 1.2}) {
      const float v = static_cast<float>(size * std::sin(2 * M_PI * 440 * i / rate));
      data.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  return "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVEfmt " + u32(16) +
         u16(3) + u16(2) + u32(static_cast<std::uint32_t>(rate)) +
         u32(static_cast<std::uint32_t>(rate * 8)) + u16(8) + u16(32) + "data" +
         u32(static_cast<std::uint32_t>(data.size())) + data;
}

// A song of 8 s, some pieces of which are shaped and written before it
// has decoded whole and so again once its gain is known: every sample of
// it at the one gain, in FLAC and in WAV.
TEST_F(TapeSide, SongPastFullScaleIsLoweredAndSaid) {
  const int frames = 44100 * 8;
  dir_.write("hot.wav", hot_wav(44100, frames));
  write_side("mix.m3u8", "0:20", "hot.wav");
  for (const char* output : {"mix.wav", "hot.flac", "mix-24.wav"}) {
    SCOPED_TRACE(output);
    const int bits = std::string(output) == "mix-24.wav" ? 24 : 16;
    RunResult result =
        run_render(dir_.path(), {"--bits=" + std::to_string(bits), "-o", output, "mix.m3u8"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind(std::string(output) +
                                   ": song 1, Low Tide - Kingfisher: peak +3.5 dBFS, gain "
                                   "-3.5 dB, held under full scale\n" +
                                   output + ": 2 songs, ",
                               0),
              0u)
        << result.out;
    const Samples side = std::string(output) == "hot.flac" ? read_flac(dir_.file(output))
                                                           : read_wav(dir_.file(output));
    ASSERT_GE(side.frames(), frames);
    const double full = static_cast<double>(1 << (bits - 1));
    std::int32_t largest = 0, at_full = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
      for (int c = 0; c < 2; ++c) {
        largest = std::max(largest, std::abs(side.at(f, c)));
        at_full += side.at(f, c) >= full - 1 || side.at(f, c) <= -full;
      }
    }
    // Nothing clipped, and lowered just enough: its crest a step or two
    // under the top.
    EXPECT_EQ(at_full, 0);
    EXPECT_GT(largest, full - 4);
    // Every sample at the one gain, within the dither's step (and, in 24
    // bits, the float source's own rounding).
    double along = 0, square = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
      const double wave = 1.5 * std::sin(2 * M_PI * 440 * f / 44100) * full;
      along += side.at(f, 0) * wave;
      square += wave * wave;
    }
    const double gain = along / square;
    EXPECT_NEAR(20 * std::log10(gain), -3.5, 0.05);
    std::int64_t off = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
      const double wave = std::sin(2 * M_PI * 440 * f / 44100);
      off += std::abs(side.at(f, 0) - 1.5 * wave * gain * full) > 3.0;
      off += std::abs(side.at(f, 1) - 1.2 * wave * gain * full) > 3.0;
    }
    EXPECT_EQ(off, 0);
  }
}

// A lossy song past full scale, long enough that a WAV side writes some of
// its pieces while it still decodes and again once its gain is lowered:
// the same samples as the FLAC side, which waits for the gain.
TEST_F(TapeSide, SongPastFullScaleWrittenEarlyAndAgain) {
  RunResult copied = run_shell(dir_.path(), "cp '" + kRenderFixtures + "'/hot/hot-tone.ogg .");
  ASSERT_EQ(copied.status, 0) << copied.err;
  write_side("mix.m3u8", "1:00", "hot-tone.ogg");
  RunResult wav = run_render(dir_.path(), {"-o", "hot.wav", "mix.m3u8"});
  ASSERT_EQ(wav.status, 0) << wav.err;
  RunResult flac = run_render(dir_.path(), {"-o", "waited.flac", "mix.m3u8"});
  ASSERT_EQ(flac.status, 0) << flac.err;
  const Samples early = read_wav(dir_.file("hot.wav"));
  const Samples waited = read_flac(dir_.file("waited.flac"));
  ASSERT_GT(early.frames(), 40 * 44100);
  EXPECT_TRUE(early.data == waited.data) << "the WAV side's samples differ from the FLAC side's";
  std::int64_t at_full = 0;
  for (std::int32_t v : early.data) at_full += v >= 32767 || v <= -32768;
  EXPECT_EQ(at_full, 0);
  EXPECT_NE(wav.out.find("hot.wav: song 1, Low Tide - Kingfisher: peak +"), std::string::npos)
      << wav.out;
  EXPECT_NE(wav.out.find(" dB, held under full scale\nhot.wav: 2 songs, "), std::string::npos)
      << wav.out;
}

TEST_F(TapeSide, LoudnessHeldUnderTheCeilingSaysWhatItReaches) {
  write_side("mix.m3u8", "0:20");
  RunResult result = run_render(dir_.path(), {"--loudness=0", "-o", "mix.wav", "mix.m3u8"});
  ASSERT_EQ(result.status, 0) << result.err;
  const Samples side = read_wav(dir_.file("mix.wav"));
  const std::int64_t first = at_rate(11111, 8000, 44100);
  ebur128_state* meter = ebur128_init(2, 44100, EBUR128_MODE_I);
  std::vector<double> frames;
  for (std::int64_t f = 0; f < first; ++f)
    for (int c = 0; c < 2; ++c) frames.push_back(side.at(f, c) / 32768.0);
  ebur128_add_frames_double(meter, frames.data(), static_cast<std::size_t>(first));
  double lufs = 0;
  ebur128_loudness_global(meter, &lufs);
  ebur128_destroy(&meter);
  const std::string line = "mix.wav: song 1, Low Tide - Kingfisher: ";
  const std::size_t at = result.out.find(line);
  ASSERT_NE(at, std::string::npos) << result.out;
  const std::string said = result.out.substr(at, result.out.find('\n', at) - at);
  const std::string held = " LUFS, held under -1 dBTP";
  ASSERT_EQ(said.size() > held.size() && said.compare(said.size() - held.size(), held.size(), held),
            0)
      << said;
  const std::size_t comma = said.rfind(", ", said.size() - held.size());
  EXPECT_NEAR(std::stod(said.substr(comma + 2)), lufs, 0.3) << said;
}

TEST_F(TapeSide, EverySideIntoOneFolder) {
  write_side("a.m3u8", "0:20");
  write_side("b.m3u8", "0:20");
  ASSERT_EQ(::mkdir(dir_.file("out").c_str(), 0755), 0);
  RunResult result = run_render(dir_.path(), {"--rate=8000", "-o", "out/", "a.m3u8", "b.m3u8"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(names_in(dir_.file("out")),
            (std::vector<std::string>{"a.cue", "a.flac", "b.cue", "b.flac"}));
  EXPECT_EQ(result.out.rfind("out/a.flac: 2 songs, ", 0), 0u) << result.out;
  EXPECT_EQ(read_flac(dir_.file("out/b.flac")).frames(), songs_samples(8000));
  // A folder that is not there, or not a folder, is refused before any work.
  const std::vector<std::string> before = names_in(dir_.path());
  for (const char* folder : {"missing/", "a.m3u8/"}) {
    RunResult refused = run_render(dir_.path(), {"-o", folder, "a.m3u8", "b.m3u8"});
    EXPECT_EQ(refused.status, 1) << folder;
    EXPECT_EQ(refused.err.rfind(std::string("reelcalc-render: ") + folder + ": ", 0), 0u)
        << refused.err;
    EXPECT_EQ(names_in(dir_.path()), before);
  }
  // -o FILE stays for one playlist.
  EXPECT_EQ(run_render(dir_.path(), {"-o", "x.flac", "a.m3u8", "b.m3u8"}).status, 1);
}

}  // namespace
