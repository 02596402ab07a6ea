// Whole runs of reelcalc-render on sides planned from the fixtures by the
// built reelcalc-list and reelcalc: the exact length of every side, each
// song at its planned place to the sample and marked in the cue sheet to
// the frame, the lossless songs bit for bit, the same samples in FLAC and
// WAV, and the loudness matched as measured by libebur128 itself.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

std::int64_t at_rate(std::int64_t samples, std::int64_t from, std::int64_t to) {
  return (samples * to * 2 + from) / (from * 2);
}

// A folder with the fixtures, their list with sources, and the playlist of
// one side that holds every song, a second apart.
class RenderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_fixtures(dir_.path());
    std::vector<std::string> args = {"--sources", "--min=0:01", "--max=1:00", "-o", "list.txt"};
    for (const char* file : {"stereo.wav", "tone.wav", "tone.flac", "tone.ogg", "tone.opus",
                             "cbr-gapless.mp3", "vbr-gapless.mp3", "cbr-no-tag.mp3",
                             "vbr-no-xing.mp3", "itunes-gapless.m4a", "tone.oga", "side.cue"})
      args.push_back(file);
    RunResult listed = run_list(dir_.path(), args);
    ASSERT_EQ(listed.status, 0) << listed.err;
    RunResult planned =
        run_program(dir_.path(), {"list.txt", "--best=1", "--gap=1", "--playlists=tape"});
    ASSERT_EQ(planned.status, 0) << planned.err;
    ASSERT_TRUE(file_exists(dir_.file("tape-1.m3u8")));
    titles_ = playlist_titles(dir_.read("tape-1.m3u8"));
    ASSERT_EQ(titles_.size(), fixtures().size());
  }

  static std::vector<std::string> playlist_titles(const std::string& playlist) {
    std::vector<std::string> titles;
    std::istringstream in(playlist);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#EXTINF:", 0) == 0) titles.push_back(line.substr(line.find(',') + 1));
    }
    return titles;
  }

  static const Fixture& fixture(const std::string& title) {
    for (const Fixture& f : fixtures()) {
      if (title == f.title) return f;
    }
    ADD_FAILURE() << "no fixture titled " << title;
    return fixtures()[0];
  }

  // Where each song of the side starts, by the played samples at `rate`,
  // after lead_in samples and with a second between songs.
  std::vector<std::int64_t> planned_starts(int rate, std::int64_t lead_in,
                                           std::int64_t* total) const {
    std::vector<std::int64_t> starts;
    std::int64_t at = lead_in;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
      if (i > 0) at += rate;
      starts.push_back(at);
      const Fixture& f = fixture(titles_[i]);
      at += at_rate(f.samples, f.rate, rate);
    }
    *total = at;
    return starts;
  }

  // The INDEX 01 marks of a cue sheet, in frames.
  static std::vector<std::int64_t> cue_marks(const std::string& sheet) {
    std::vector<std::int64_t> marks;
    std::istringstream in(sheet);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find("INDEX 01 ");
      if (at == std::string::npos) continue;
      const std::string t = line.substr(at + 9);
      marks.push_back((std::stoll(t.substr(0, 2)) * 60 + std::stoll(t.substr(3, 2))) * 75 +
                      std::stoll(t.substr(6, 2)));
    }
    return marks;
  }

  // Each song begins exactly at its start: the pause before it is digital
  // silence to its last sample, and its own first sample is sound.
  void expect_onsets(const Samples& side, const std::vector<std::int64_t>& starts,
                     std::int64_t lead_in, std::int64_t pause) {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      SCOPED_TRACE(titles_[i]);
      const std::int64_t silent_from = i == 0 ? 0 : starts[i] - pause;
      std::int64_t loud = 0;
      for (std::int64_t f = silent_from; f < starts[i]; ++f)
        loud += side.at(f, 0) != 0 || side.at(f, 1) != 0;
      EXPECT_EQ(loud, 0) << "sound in the pause before the song";
      if (i == 0) {
        EXPECT_EQ(starts[0], lead_in);
      }
      if (!fixture(titles_[i]).crest_first) continue;
      const std::int32_t first =
          std::max(std::abs(side.at(starts[i], 0)), std::abs(side.at(starts[i], 1)));
      EXPECT_GT(first, 1 << (side.bits - 5)) << "the song's first sample is not its crest";
    }
  }

  ScratchDir dir_;
  std::vector<std::string> titles_;
};

TEST_F(RenderRun, ExactLengthsAndOnsetsAtTheSourcesRate) {
  RunResult wav = run_render(dir_.path(), {"--rate=8000", "-o", "out.wav", "tape-1.m3u8"});
  ASSERT_EQ(wav.status, 0) << wav.err;
  std::int64_t total = 0;
  const std::vector<std::int64_t> starts = planned_starts(8000, 0, &total);
  const Samples side = read_wav(dir_.file("out.wav"));
  ASSERT_EQ(side.channels, 2);
  EXPECT_EQ(side.rate, 8000);
  EXPECT_EQ(side.bits, 16);
  EXPECT_EQ(side.frames(), total);
  expect_onsets(side, starts, 0, 8000);
  // The cue sheet marks each song in the frame it starts in.
  const std::vector<std::int64_t> marks = cue_marks(dir_.read("out.cue"));
  ASSERT_EQ(marks.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(marks[i], starts[i] * 75 / 8000);
  EXPECT_NE(wav.out.find("out.wav: 14 songs, 0:"), std::string::npos) << wav.out;
  EXPECT_NE(wav.out.find(" (" + std::to_string(total) + " samples at 8000 Hz) of 1:00, peak "),
            std::string::npos)
      << wav.out;

  // The lossless songs come out bit for bit: mono doubled, the CUE tracks
  // cut at their frames.
  const Samples stereo = read_wav(dir_.file("stereo.wav"));
  const Samples mono = read_wav(dir_.file("tone.wav"));
  const Samples image = read_flac(dir_.file("side.flac"));
  ASSERT_EQ(image.frames(), 32000);
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    const Samples* source = nullptr;
    std::int64_t offset = 0;
    if (titles_[i] == "stereo") source = &stereo;
    if (titles_[i] == "tone") source = &mono;
    if (titles_[i] == "Track Two") source = &image, offset = 11200;
    if (titles_[i] == "Track Three") source = &image, offset = 24000;
    if (!source) continue;
    SCOPED_TRACE(titles_[i]);
    std::int64_t differ = 0;
    for (std::int64_t f = 0; f < fixture(titles_[i]).samples; ++f) {
      for (int c = 0; c < 2; ++c)
        differ +=
            side.at(starts[i] + f, c) != source->at(offset + f, source->channels == 1 ? 0 : c);
    }
    EXPECT_EQ(differ, 0);
  }

  // FLAC holds the same samples as WAV.
  RunResult flac = run_render(dir_.path(), {"--rate=8000", "tape-1.m3u8"});
  ASSERT_EQ(flac.status, 0) << flac.err;
  const Samples again = read_flac(dir_.file("tape-1.flac"));
  EXPECT_EQ(again.rate, 8000);
  EXPECT_TRUE(again.data == side.data) << "the FLAC file's samples differ from the WAV file's";
  EXPECT_TRUE(file_exists(dir_.file("tape-1.cue")));
  EXPECT_EQ(dir_.read("tape-1.cue").substr(0, 46),
            "TITLE \"Combination 1\"\nFILE \"tape-1.flac\" WAVE\n");
}

// Resampled to 44.1 kHz and 24 bits, with a lead-in: each song plays its
// samples at the new rate, to the nearest.
TEST_F(RenderRun, ExactLengthsAndOnsetsResampledWithALeadIn) {
  RunResult result = run_render(dir_.path(), {"--lead-in=1.5", "--bits=24", "tape-1.m3u8"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::int64_t total = 0;
  const std::vector<std::int64_t> starts = planned_starts(44100, 66150, &total);
  const Samples side = read_flac(dir_.file("tape-1.flac"));
  EXPECT_EQ(side.rate, 44100);
  EXPECT_EQ(side.bits, 24);
  EXPECT_EQ(side.frames(), total);
  expect_onsets(side, starts, 66150, 44100);
  const std::string sheet = dir_.read("tape-1.cue");
  const std::vector<std::int64_t> marks = cue_marks(sheet);
  ASSERT_EQ(marks.size(), starts.size());
  for (std::size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(marks[i], starts[i] * 75 / 44100);
  EXPECT_NE(sheet.find("    INDEX 00 00:00:00\n    INDEX 01 00:01:37\n"), std::string::npos)
      << sheet;
}

// Integrated loudness of frames [from, to) of a side, and its true peak in
// dBTP, by libebur128 on the file's own samples.
void measure(const Samples& side, std::int64_t from, std::int64_t to, double* lufs, double* peak) {
  ebur128_state* meter = ebur128_init(2, static_cast<unsigned long>(side.rate),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  const double scale = 1.0 / static_cast<double>(1 << (side.bits - 1));
  std::vector<double> frames;
  for (std::int64_t f = from; f < to; ++f) {
    frames.push_back(side.at(f, 0) * scale);
    frames.push_back(side.at(f, 1) * scale);
  }
  ebur128_add_frames_double(meter, frames.data(), static_cast<std::size_t>(to - from));
  ebur128_loudness_global(meter, lufs);
  double left = 0, right = 0;
  ebur128_true_peak(meter, 0, &left);
  ebur128_true_peak(meter, 1, &right);
  *peak = 20 * std::log10(std::max(left, right));
  ebur128_destroy(&meter);
}

TEST_F(RenderRun, MatchedLoudnessUnderTheCeiling) {
  struct Case {
    const char* target;
    bool reached;  // else the true peak holds every song below it
  } cases[] = {{"-20", true}, {"0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RunResult result = run_render(
        dir_.path(), {std::string("--loudness=") + c.target, "-o", "out.wav", "tape-1.m3u8"});
    ASSERT_EQ(result.status, 0) << result.err;
    std::int64_t total = 0;
    const std::vector<std::int64_t> starts = planned_starts(44100, 0, &total);
    const Samples side = read_wav(dir_.file("out.wav"));
    ASSERT_EQ(side.frames(), total);
    const double target = std::stod(c.target);
    const double ceiling = std::pow(10.0, -1.0 / 20) * 32768;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      SCOPED_TRACE(titles_[i]);
      const std::int64_t end =
          starts[i] + at_rate(fixture(titles_[i]).samples, fixture(titles_[i]).rate, 44100);
      double lufs = 0, peak = 0;
      measure(side, starts[i], end, &lufs, &peak);
      if (c.reached) {
        EXPECT_NEAR(lufs, target, 0.5);
      } else {
        EXPECT_LT(lufs, target);
      }
      EXPECT_LE(peak, -1.0);
      std::int32_t largest = 0;
      for (std::int64_t f = starts[i]; f < end; ++f)
        largest = std::max({largest, std::abs(side.at(f, 0)), std::abs(side.at(f, 1))});
      EXPECT_LE(largest, ceiling);
      // Each song's gain is printed.
      EXPECT_NE(result.out.find("song " + std::to_string(i + 1) + ", " + titles_[i] + ": "),
                std::string::npos)
          << result.out;
    }
    // The pauses stay digital silence.
    expect_onsets(side, starts, 0, 44100);
  }
}

}  // namespace
