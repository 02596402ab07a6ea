// The files of a side's render: temporaries named to fit any output name,
// held while written and found again when a killed run left them; which
// existing outputs and cue sheets may be replaced; the names a cue sheet
// cannot hold.
#include "audio/side_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "audio/side_cue.h"
#include "render/render_runs.h"

namespace reelcalc {
namespace {

using reelcalc_test::ScratchDir;

TEST(SideOutput, TemporaryPrefixFitsTheFolder) {
  const std::string e_acute = "\xC3\xA9";
  const struct {
    std::string path;
    std::size_t name_max;
    std::string prefix;
  } cases[] = {
      {"tape-1-A.flac", 255, ".tape-1-A.flac."},
      {"music/tape-1-A.flac", 255, ".tape-1-A.flac."},
      {std::string(247, 'n'), 255, "." + std::string(247, 'n') + "."},
      {std::string(248, 'n'), 255, "." + std::string(247, 'n') + "."},
      {std::string(255, 'n'), 255, "." + std::string(247, 'n') + "."},
      // Cut between characters: "é" at bytes 246 and 247 goes whole.
      {std::string(246, 'n') + e_acute + "x", 255, "." + std::string(246, 'n') + "."},
      {"abcdef", 12, ".abcd."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string prefix = temporary_prefix(c.path, c.name_max);
    EXPECT_EQ(prefix, c.prefix);
    EXPECT_LE(prefix.size() + 6, c.name_max);
  }
}

TEST(SideOutput, PendingFileAppearsOnlyWhenCommitted) {
  ScratchDir dir;
  const std::string path = dir.file(std::string(255, 'n'));
  {
    PendingFile file;
    std::string error;
    ASSERT_TRUE(file.create(path, &error)) << error;
    ASSERT_TRUE(file.write("bytes", &error)) << error;
    EXPECT_FALSE(reelcalc_test::file_exists(path));
  }
  // Dropped uncommitted: nothing stays.
  EXPECT_TRUE(reelcalc_test::names_in(dir.path()).empty());
  PendingFile file;
  std::string error;
  ASSERT_TRUE(file.create(path, &error) && file.write("bytes", &error) && file.flush(&error) &&
              file.commit(&error))
      << error;
  EXPECT_EQ(reelcalc_test::read_file(path), "bytes");
  EXPECT_EQ(reelcalc_test::names_in(dir.path()), std::vector<std::string>{std::string(255, 'n')});
}

// Of the names of a killed render's temporaries, only those no running
// render holds and that hold a sound file's or a sheet's start (or
// nothing) go; every other name stays.
TEST(SideOutput, StaleTemporaries) {
  ScratchDir dir;
  const std::string path = dir.file("p.wav");
  PendingFile running;
  std::string error;
  ASSERT_TRUE(running.create(path, &error) && running.write("RIFF", &error)) << error;
  const std::string held = running.temporary_name().substr(dir.path().size() + 1);
  const struct {
    std::string name, bytes;
    bool removed;
  } cases[] = {
      {".p.wav.a1b2c3", "RIFF....WAVEfmt ", true},
      {".p.wav.d4e5f6", "fLaC", true},
      {".p.wav.g7h8i9", "", true},
      {".p.wav.j0k1l2", "TITLE \"Combination 1\"\n", true},
      {".p.wav.notes1", "a user's notes", false},
      {".p.wav.longer1", "RIFF", false},
      {".p.wav.short", "RIFF", false},
      {".q.wav.a1b2c3", "RIFF", false},
      {"p.wav.a1b2c3", "RIFF", false},
  };
  for (const auto& c : cases) dir.write(c.name, c.bytes);
  ASSERT_EQ(::mkdir(dir.file(".p.wav.folder").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("elsewhere", dir.file(".p.wav.linked").c_str()), 0);
  remove_stale_temporaries(path);
  for (const auto& c : cases)
    EXPECT_EQ(reelcalc_test::file_exists(dir.file(c.name)), !c.removed) << c.name;
  EXPECT_TRUE(reelcalc_test::file_exists(dir.file(held))) << "the running render's";
  EXPECT_TRUE(reelcalc_test::file_exists(dir.file(".p.wav.folder")));
  struct stat st;
  EXPECT_EQ(::lstat(dir.file(".p.wav.linked").c_str(), &st), 0);
}

// Which outputs may be written: nothing there or a plain file that is no
// input; a cue sheet only of the same side.
TEST(SideOutput, Refusals) {
  ScratchDir dir;
  dir.write("song.flac", "audio");
  dir.write("other.flac", "audio");
  ASSERT_EQ(::link(dir.file("song.flac").c_str(), dir.file("hard.flac").c_str()), 0);
  const int fd = ::open(dir.file("song.flac").c_str(), O_RDONLY);
  InputFiles inputs;
  inputs.add(input_identity(fd));
  ::close(fd);
  EXPECT_EQ(output_refusal(dir.file("new.flac"), inputs), "");
  EXPECT_EQ(output_refusal(dir.file("other.flac"), inputs), "");
  EXPECT_EQ(output_refusal(dir.file("song.flac"), inputs), "it is one of the inputs");
  EXPECT_EQ(output_refusal(dir.file("hard.flac"), inputs), "it is one of the inputs");

  const std::vector<std::string> titles = {"Night \"Train\"", "Blue Moon"};
  const std::vector<CueMark> marks = {{titles[0], 0}, {titles[1], 88200}};
  const std::string own_flac = side_cue_text("p.flac", "Combination 1", marks, 44100);
  const std::string own_wav = side_cue_text("p.wav", "Combination 1", marks, 48000);
  const struct {
    std::string sheet;
    std::string refusal;
  } cases[] = {
      {own_flac, ""},
      {own_wav, ""},
      // The sheet of the side's file, whoever wrote it, as before.
      {"REM a note\nFILE \"p.wav\" WAVE\n", ""},
      // Another side's, another file's, a ripped disc's of the same name.
      {side_cue_text("p.flac", "Combination 2", marks, 44100), "it is a cue sheet of another file"},
      {side_cue_text("q.flac", "Combination 1", marks, 44100), "it is a cue sheet of another file"},
      {side_cue_text("p.mp3", "Combination 1", marks, 44100), "it is a cue sheet of another file"},
      {side_cue_text("p.flac", "Combination 1", {marks[0]}, 44100),
       "it is a cue sheet of another file"},
      {"REM GENRE Rock\n" + own_flac, "it is a cue sheet of another file"},
      {own_flac + "    REM end\n", "it is a cue sheet of another file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    dir.write("p.cue", c.sheet);
    EXPECT_EQ(cue_refusal(dir.file("p.cue"), "p.wav", "Combination 1", titles, inputs), c.refusal);
  }
  EXPECT_EQ(cue_refusal(dir.file("none.cue"), "p.wav", "Combination 1", titles, inputs), "");
}

TEST(SideOutput, NamesACueSheetCannotHold) {
  for (const char* name : {"tape-1-A.flac", "\xC3\x89t\xC3\xA9 \xC2\xA0.wav", "it's.flac"})
    EXPECT_EQ(cue_name_refusal(name), "") << name;
  for (const char* name : {"a\"b.flac", "a\tb.flac", "a\nb.flac", "a\x7f.flac", "a\xC2\x85.flac"})
    EXPECT_NE(cue_name_refusal(name), "") << name;
}

}  // namespace
}  // namespace reelcalc
