// The manual page, doc/reelcalc.1: it renders without a warning, and what
// it shows of the program (version, usage, samples) is what the program does.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "support/manual_page.h"
#include "support/run_program.h"
#include "support/three_songs.h"

namespace {

using reelcalc_test::last_sample_in;
using reelcalc_test::read_file;
using reelcalc_test::run_program;
using reelcalc_test::sample_after;
using reelcalc_test::ScratchDir;

const std::string kSource = REELCALC_SOURCE_DIR;
const std::string kPage = kSource + "/doc/reelcalc.1";

std::string page() { return read_file(kPage); }

TEST(ManualPage, RendersWithoutWarnings) {
  reelcalc_test::expect_renders_without_warnings(kPage);

  // The usage line the program prints is the first line of the synopsis.
  auto text = reelcalc_test::rendered_page(kPage);
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("reelcalc input_filename [/s] [/o=output_filename]\n"), std::string::npos)
      << text.out;
}

TEST(ManualPage, ShowsTheProgramVersion) {
  ScratchDir dir;
  auto version = run_program(dir.path(), {"--version"});
  ASSERT_EQ(version.out.rfind("reelcalc ", 0), 0u) << version.out;
  std::string number = version.out.substr(9, version.out.find('\n') - 9);
  const std::string roff = page();
  size_t th = roff.find("\n.TH REELCALC 1 ");
  ASSERT_NE(th, std::string::npos);
  std::string line = roff.substr(th + 1, roff.find('\n', th + 1) - th - 1);
  EXPECT_NE(line.find("\"reelcalc " + number + "\""), std::string::npos)
      << line << "\nthe program is version " << number;
}

// The sample report is the report file the program writes for the list
// the page describes.
TEST(ManualPage, SampleReportIsTheProgramsOwn) {
  ScratchDir dir;
  dir.write("songs.txt", reelcalc_test::kThreeSongs);
  auto result = run_program(dir.path(), {"songs.txt", "/o=out.txt"});
  ASSERT_EQ(result.status, 0);
  std::string sample = sample_after(page(), "REPORT");
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(sample, dir.read("out.txt"));
}

// The sample plan is the block the program writes for the bundled C46 list.
TEST(ManualPage, SamplePlanIsTheProgramsOwn) {
  ScratchDir dir;
  dir.write("c46-both-sides.txt", read_file(kSource + "/examples/c46-both-sides.txt"));
  auto result =
      run_program(dir.path(), {"c46-both-sides.txt", "--sides", "--best=1", "/o=out.txt"});
  ASSERT_EQ(result.status, 0);
  std::string sample = sample_after(page(), "\"BOTH SIDES\"");
  ASSERT_FALSE(sample.empty());
  const std::string report = dir.read("out.txt");
  const std::string block = report.substr(report.find("\n-----") + 1);
  EXPECT_EQ(sample, block);
}

// The sample list is the start of the bundled C90 example.
TEST(ManualPage, SampleListIsTheC90Example) {
  std::string sample = sample_after(page(), "\"SONG LIST FORMAT\"");
  const std::string dots = "...\n";
  ASSERT_GE(sample.size(), dots.size());
  ASSERT_EQ(sample.substr(sample.size() - dots.size()), dots) << sample;
  sample.resize(sample.size() - dots.size());
  EXPECT_GT(sample.size(), 20u);
  EXPECT_EQ(read_file(kSource + "/examples/c90-side.txt").rfind(sample, 0), 0u) << sample;
}

// The sample playlist is the one the program writes for the three songs
// of the report sample, with the song sources the page shows for them.
TEST(ManualPage, SamplePlaylistIsTheProgramsOwn) {
  const std::string roff = page();
  const std::string sources = last_sample_in(roff, "\"SONG SOURCES\"");
  ASSERT_EQ(
      sources.rfind("Song sources written by reelcalc-list, with lengths, paths from the list's "
                    "folder:\n1\t",
                    0),
      0u)
      << sources;
  ScratchDir dir;
  ASSERT_EQ(::mkdir(dir.file("music").c_str(), 0755), 0);
  for (const char* name : {"music/morning.flac", "music/night train.flac", "music/side.flac"}) {
    dir.write(name, "audio");
  }
  dir.write("songs.txt", reelcalc_test::kThreeSongs + ("\n" + sources));
  auto result = run_program(dir.path(), {"songs.txt", "--best=1", "--playlists=side"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::string sample = sample_after(roff, "PLAYLISTS");
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(sample, dir.read("side-1.m3u8"));
}

}  // namespace
