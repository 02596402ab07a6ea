// Songs that are damaged after they were listed never reach the tape: each
// is refused by name with the reason, status 1, nothing written; and songs
// whose frames change their channels are mixed frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

// A folder with one song, listed and planned while sound into tape-1.m3u8.
struct PlannedSong {
  ScratchDir dir;
  std::string playlist;

  bool plan(const std::string& fixture, const std::string& name) {
    RunResult copied =
        run_shell(dir.path(), "cp '" + kRenderFixtures + "/" + fixture + "' '" + name + "'");
    if (copied.status != 0) return false;
    RunResult listed =
        run_list(dir.path(), {"--sources", "--min=0:01", "--max=0:09", "-o", "list.txt", name});
    RunResult planned = run_program(dir.path(), {"list.txt", "--best=1", "--playlists=tape"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(planned.status, 0) << planned.err;
    playlist = dir.read("tape-1.m3u8");
    return listed.status == 0 && planned.status == 0;
  }
  // Writes the playlist with `line` before the song's #EXTINF line.
  void add_before_song(const std::string& line) {
    playlist.insert(playlist.find("#EXTINF:"), line + "\n");
    dir.write("tape-1.m3u8", playlist);
  }
  // The first `part` of the song's bytes kept.
  void cut(const std::string& name, double part) {
    const std::string bytes = dir.read(name);
    dir.write(name, bytes.substr(0, static_cast<std::size_t>(bytes.size() * part)));
  }
  void cut_by(const std::string& name, std::size_t bytes) {
    const std::string whole = dir.read(name);
    dir.write(name, whole.substr(0, whole.size() - bytes));
  }
  void cut_to(const std::string& name, std::size_t size) {
    dir.write(name, dir.read(name).substr(0, size));
  }
};

TEST(DamagedSong, EachIsRefusedByNameAndNothingIsWritten) {
  const std::string past_end = ", past the file's end at ";
  const std::string short_by_header = " where its header states ";
  const std::string short_by_list = ", listed as 0:02: the file is damaged or cut short";
  const struct {
    const char* fixture;
    const char* name;
    const char* title;
    std::function<void(PlannedSong&)> damage;
    std::string reason;
  } cases[] = {
      {"tones/tone.flac", "a.flac", "Flac Tone", [](PlannedSong& s) { s.cut("a.flac", 0.5); },
       short_by_header},
      {"tones/vbr-gapless.mp3", "a.mp3", "VBR Tone", [](PlannedSong& s) { s.cut("a.mp3", 0.5); },
       short_by_header},
      // A third: its first page of audio cut, no packet of audio is left.
      {"tones/tone.opus", "a.opus", "Opus Tone", [](PlannedSong& s) { s.cut("a.opus", 1.0 / 3); },
       "not an audio file the decoder reads"},
      // Its last page gone, the one before it ends the file: by its granule
      // position the file is whole, by its listed time it is not.
      {"tones/tone.opus", "a.opus", "Opus Tone", [](PlannedSong& s) { s.cut_to("a.opus", 5772); },
       "it decodes to 0:00.993" + short_by_list},
      // Its last page cut: that page's granule position still tells.
      {"tones/tone.opus", "a.opus", "Opus Tone",
       [](PlannedSong& s) { s.cut_to("a.opus", 5772 + 300); }, short_by_header},
      // A second of the 1.389 s: only its header tells that it is cut.
      {"tones/tone.wav", "a.wav", "a", [](PlannedSong& s) { s.cut_to("a.wav", 44 + 2 * 8000); },
       "it decodes to 0:01.000 where its header states 0:01.388"},
      {"ogg/late-start.ogg", "a.ogg", "Late Start",
       [](PlannedSong& s) {
         std::string bytes = s.dir.read("a.ogg");
         for (std::size_t i = 4000; i < 5000; ++i) bytes[i] = static_cast<char>(i * 7);
         s.dir.write("a.ogg", bytes);
       },
       short_by_header},
      // A few bytes of its last page cut: the demuxer ends the song at the
      // page before, the page's own header still tells where it ended.
      {"ogg/late-start.ogg", "a.ogg", "Late Start", [](PlannedSong& s) { s.cut_by("a.ogg", 5); },
       short_by_header},
      {"ogg/chained.ogg", "a.ogg", "Vorbis Tone", [](PlannedSong&) {},
       "it holds several Ogg streams one after another, of which only the first would play"},
      {"tones/tone.wav", "a.wav", "a",
       [](PlannedSong& s) { s.add_before_song("#EXTVLCOPT:start-time=100"); },
       "the part of the file it plays starts at 1:40.000" + past_end + "0:01.388"},
      {"tones/tone.wav", "a.wav", "a",
       [](PlannedSong& s) {
         s.add_before_song("# plays its file from 0:00.000 to 999999999999:59.999");
       },
       "the part of the file it plays reaches past the length any file can have"},
      // The header of a WAV file and no sample in it.
      {"tones/tone.wav", "a.wav", "a", [](PlannedSong& s) { s.cut("a.wav", 0.0); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + ": " + c.reason);
    PlannedSong song;
    ASSERT_TRUE(song.plan(c.fixture, c.name));
    c.damage(song);
    std::string reason = c.reason;
    if (reason.empty()) {
      // No samples: the first 44 bytes, the header, kept with a data
      // chunk of no bytes.
      const std::string wav = read_file(kRenderFixtures + "/tones/tone.wav");
      std::string header = wav.substr(0, 44);
      header.replace(40, 4, std::string(4, '\0'));
      header.replace(4, 4, std::string("\x24\0\0\0", 4));
      song.dir.write(c.name, header);
      reason = "it plays no samples";
    }
    const std::vector<std::string> before = names_in(song.dir.path());
    const RunResult result = run_render(song.dir.path(), {"tape-1.m3u8"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(
        result.err.find("tape-1.m3u8: song 1, " + std::string(c.title) + ": ./" + c.name + ": "),
        std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(reason), std::string::npos) << result.err;
    EXPECT_EQ(names_in(song.dir.path()), before);
  }
}

// Frames of fewer channels than the stream's header names, or than the
// frames before them: each mixed by its own channels, the song whole.
TEST(DamagedSong, FramesThatChangeTheirChannelsAreMixedEachByItsOwn) {
  PlannedSong joined;
  ASSERT_TRUE(joined.plan("channels/joined.mp3", "joined.mp3"));
  RunResult result =
      run_render(joined.dir.path(), {"--rate=8000", "-o", "side.wav", "tape-1.m3u8"});
  EXPECT_EQ(result.status, 0) << result.err;
  const Samples side = read_wav(joined.dir.file("side.wav"));
  // Two files of 4032 samples, each of 9 frames of 576 with the encoder's
  // delay and padding, which play without a LAME frame.
  EXPECT_EQ(side.frames(), 2 * 9 * 576);
  // The stereo part's channels stay apart (at 0.5 and 0.25); the mono
  // part, past the frame where the two meet, is doubled.
  std::int32_t left = 0, right = 0, mono_left = 0, mono_right = 0;
  for (std::int64_t i = 0; i < side.frames(); ++i) {
    if (i >= 8 * 576 && i < 11 * 576) continue;
    auto& l = i < 8 * 576 ? left : mono_left;
    auto& r = i < 8 * 576 ? right : mono_right;
    l = std::max(l, std::abs(side.at(i, 0)));
    r = std::max(r, std::abs(side.at(i, 1)));
  }
  EXPECT_GT(left, 3 * right / 2);
  EXPECT_EQ(mono_left, mono_right);
  EXPECT_GT(mono_left, 10000);

  // A STREAMINFO that names eight channels over stereo frames.
  PlannedSong flac;
  ASSERT_TRUE(flac.plan("channels/stereo.flac", "stereo.flac"));
  std::string bytes = flac.dir.read("stereo.flac");
  // STREAMINFO's body starts at 8: its 13th byte holds the channels less
  // one, in bits 1 to 3.
  bytes[8 + 12] = static_cast<char>((bytes[8 + 12] & ~0x0E) | 7 << 1);
  flac.dir.write("stereo.flac", bytes);
  const std::vector<std::string> before = names_in(flac.dir.path());
  result = run_render(flac.dir.path(), {"--rate=8000", "-o", "side.wav", "tape-1.m3u8"});
  if (result.status == 0) {
    EXPECT_EQ(read_wav(flac.dir.file("side.wav")).frames(), 4032);
  } else {
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("tape-1.m3u8: song 1, Stereo Flac: ./stereo.flac: "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(names_in(flac.dir.path()), before);
  }
}

}  // namespace
