// reelcalc-render's outputs and inputs tried as a hostile user would: an
// output that is an input of another side, two names of one file, named
// pipes, a side that cannot fit or cannot be written, the file size limit,
// every signal that ends a run and a kill, a standard output that fails,
// and the names a cue sheet cannot hold. Each ends with status 1 (or the
// signal) and the folder as it was, or renders where it should.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "render/render_runs.h"

namespace {

using namespace reelcalc_test;

// Every run here ends within this many seconds or is stopped: a run that
// waits on a named pipe, or renders a year of silence, fails its test
// instead of holding the suite.
constexpr unsigned kWatchdogSeconds = 60;

struct Song {
  int seconds;
  std::string title, location;
};

// A side's playlist as reelcalc --playlists writes them, made by hand.
std::string side_playlist(const std::string& max, const std::vector<Song>& songs,
                          const std::string& gap = "") {
  std::string text = "#EXTM3U\n# Combination 1: " + std::to_string(songs.size()) +
                     (songs.size() == 1 ? " song" : " songs") + ", 0:01 of " + max +
                     ", 0:00 unused\n";
  if (!gap.empty()) text += "# " + gap + " between two songs\n";
  for (const Song& song : songs)
    text +=
        "#EXTINF:" + std::to_string(song.seconds) + "," + song.title + "\n" + song.location + "\n";
  return text;
}

// Runs reelcalc-render in dir under the watchdog, with `before` run in the
// child first (a limit, a closed stream).
template <typename Before>
RunResult run_guarded(const std::string& dir, const std::vector<std::string>& args, Before before,
                      RunOptions options = {}) {
  return run_child(dir, options, [&] {
    ::alarm(kWatchdogSeconds);
    before();
    exec_render(args);
  });
}

RunResult run_guarded(const std::string& dir, const std::vector<std::string>& args,
                      RunOptions options = {}) {
  return run_guarded(
      dir, args, [] {}, options);
}

// The hidden files in dir: temporaries left behind.
std::vector<std::string> hidden_in(const std::string& dir) {
  std::vector<std::string> hidden;
  for (const std::string& name : names_in(dir))
    if (name[0] == '.') hidden.push_back(name);
  return hidden;
}

class Outputs : public ::testing::Test {
 protected:
  void SetUp() override {
    copy_fixtures(dir_.path());
    dir_.write("p.m3u8", side_playlist("0:05", {{2, "tone", "tone.wav"}}));
    before_ = names_in(dir_.path());
  }

  // Status 1, a message that holds `said`, and the folder as it was.
  void expect_refused(const RunResult& result, const std::string& said) {
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    EXPECT_EQ(result.err.rfind("reelcalc-render: ", 0), 0u) << result.err;
    EXPECT_EQ(names_in(dir_.path()), before_);
  }

  ScratchDir dir_;
  std::vector<std::string> before_;
};

// Side A's output is a song of side B, or its cue sheet is: each output
// checked against every input of the run, in either order.
TEST_F(Outputs, NoOutputIsAnInputOfAnySide) {
  ASSERT_EQ(run_shell(dir_.path(), "cp tone.flac a.flac && cp tone.wav c.cue").status, 0);
  dir_.write("a.m3u8", side_playlist("0:05", {{2, "tone", "tone.wav"}}));
  dir_.write("b.m3u8", side_playlist("0:05", {{2, "Flac Tone", "a.flac"}}));
  dir_.write("c.m3u8", side_playlist("0:05", {{2, "tone", "tone.wav"}}));
  dir_.write("d.m3u8", side_playlist("0:05", {{2, "Cue", "c.cue"}}));
  before_ = names_in(dir_.path());
  const std::string song = dir_.read("a.flac");
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"a.m3u8", "b.m3u8"}, "a.flac: will not write it: it is one of the inputs"},
      {{"b.m3u8", "a.m3u8"}, "a.flac: will not write it: it is one of the inputs"},
      {{"c.m3u8", "d.m3u8"}, "c.cue: will not write it: it is one of the inputs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    expect_refused(run_guarded(dir_.path(), c.args), c.said);
  }
  EXPECT_EQ(dir_.read("a.flac"), song);
}

// real/p.m3u8 and lnk/p.m3u8, lnk a link to real, would write one file
// under two names, though neither is there yet.
TEST_F(Outputs, TwoNamesOfOneFolder) {
  ASSERT_EQ(::mkdir(dir_.file("real").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("real", dir_.file("lnk").c_str()), 0);
  dir_.write("real/p.m3u8", side_playlist("0:05", {{2, "tone", "../tone.wav"}}));
  before_ = names_in(dir_.path());
  expect_refused(run_guarded(dir_.path(), {"real/p.m3u8", "lnk/p.m3u8"}),
                 "lnk/p.flac: two playlists would write it");
  EXPECT_EQ(names_in(dir_.file("real")), std::vector<std::string>{"p.m3u8"});
}

// A cue sheet that cannot be written (here past the file size limit, its
// one title longer than the side's audio) leaves the user's earlier file
// of the output's name as it was.
TEST_F(Outputs, FailedCueSheetKeepsTheFileItWouldReplace) {
  dir_.write("p.m3u8", side_playlist("0:05", {{2, std::string(300000, 'x'), "tone.wav"}}));
  dir_.write("p.wav", "the user's own file");
  before_ = names_in(dir_.path());
  RunResult result = run_guarded(dir_.path(), {"--rate=8000", "-o", "p.wav", "p.m3u8"}, [] {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {150000, 150000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  expect_refused(result, "p.wav: File too large; nothing written");
  EXPECT_EQ(dir_.read("p.wav"), "the user's own file");
}

// Past the file size limit the run is not killed by SIGXFSZ: the write
// fails as on a full disk, and the temporaries go.
TEST_F(Outputs, FileSizeLimit) {
  RunResult result = run_guarded(dir_.path(), {"-o", "out.wav", "p.m3u8"}, [] {
    ::signal(SIGXFSZ, SIG_DFL);
    struct rlimit limit = {20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  expect_refused(result, "File too large; nothing written");
}

// A named pipe, as a playlist, a song or an output, is refused at once
// rather than waited on.
TEST_F(Outputs, NamedPipes) {
  for (const char* name : {"pipe.m3u8", "pipe.wav", "pipe.flac", "q.cue"})
    ASSERT_EQ(::mkfifo(dir_.file(name).c_str(), 0644), 0) << name;
  dir_.write("song.m3u8", side_playlist("0:05", {{2, "Pipe", "pipe.wav"}}));
  dir_.write("q.m3u8", side_playlist("0:05", {{2, "tone", "tone.wav"}}));
  before_ = names_in(dir_.path());
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"pipe.m3u8"}, "pipe.m3u8: not a plain file"},
      {{"song.m3u8"}, "song.m3u8: song 1, Pipe: ./pipe.wav: not a plain file"},
      {{"-o", "pipe.flac", "p.m3u8"}, "pipe.flac: will not write it: it is not a plain file"},
      {{"q.m3u8"}, "q.cue: will not write it: it is not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    expect_refused(run_guarded(dir_.path(), c.args), c.said);
  }
}

// What cannot fit is refused before any decoding: a pause of a year in a
// window of 0:12, songs whose headers say they play longer than listed, or
// an hour of songs listed as 2:00 (M4A, whose length is known only once
// decoded) as a WAV file past 4 GiB at 384 kHz and 24 bits.
TEST_F(Outputs, RefusedBeforeTheWork) {
  dir_.write("year.m3u8", side_playlist("0:12", {{2, "tone", "tone.wav"}, {2, "tone", "tone.wav"}},
                                        "527040:00"));
  std::vector<Song> long_songs(30, Song{120, "AAC Tone", "itunes-gapless.m4a"});
  dir_.write("short.m3u8",
             side_playlist("0:02", {{1, "tone", "tone.wav"}, {1, "Flac Tone", "tone.flac"}}));
  dir_.write("c120.m3u8", side_playlist("60:00", long_songs));
  before_ = names_in(dir_.path());
  expect_refused(run_guarded(dir_.path(), {"year.m3u8"}),
                 "year.m3u8: the side plays 527040:02.778, past its 0:12 by 527039:50.778; nothing "
                 "written\n");
  expect_refused(
      run_guarded(dir_.path(), {"short.m3u8"}),
      "short.m3u8: the side plays 0:02.640, past its 0:02 by 0:00.640: longer than listed: "
      "song 1, "
      "tone plays 0:01.389, listed as 0:01; song 2, Flac Tone plays 0:01.251, listed "
      "as 0:01; nothing written\n");
  expect_refused(
      run_guarded(dir_.path(), {"--rate=384000", "--bits=24", "-o", "c120.wav", "c120.m3u8"}),
      "c120.m3u8: the side takes at least 7.7 GiB at 384000 Hz and 24 bits, past the 4 GiB a "
      "WAV file holds (a FLAC file holds it); nothing written\n");
}

// A standard output that fails (a full device, closed) is a failure with
// its message, and the side is not kept.
TEST_F(Outputs, StandardOutputThatFails) {
  RunOptions full;
  full.stdout_path = "/dev/full";
  expect_refused(run_guarded(dir_.path(), {"p.m3u8"}, full),
                 "p.flac: cannot write to standard output: No space left on device; nothing "
                 "written");
  RunOptions closed;
  closed.close_stdout = true;
  expect_refused(run_guarded(dir_.path(), {"p.m3u8"}, closed),
                 "cannot write to standard output: Bad file descriptor; nothing written");
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    expect_refused(run_guarded(dir_.path(), {option}, full),
                   "cannot write to standard output: No space left on device");
    expect_refused(run_guarded(dir_.path(), {option}, closed),
                   "cannot write to standard output: Bad file descriptor");
  }
}

// A cue sheet holds at most 99 tracks: a side of 100 songs is refused at
// the line that makes it so, the rest of the playlist unread.
TEST_F(Outputs, AHundredSongs) {
  std::vector<Song> songs(100, Song{2, "tone", "tone.wav"});
  std::string text = side_playlist("9:00", songs);
  dir_.write("counted.m3u8", text);
  const std::string window = "100 songs, 0:01 of 9:00";
  text.replace(text.find(window), 3, "99");
  // What follows the hundredth song is never read.
  dir_.write("listed.m3u8", text + std::string(15 << 20, '#'));
  before_ = names_in(dir_.path());
  expect_refused(run_guarded(dir_.path(), {"counted.m3u8"}),
                 "counted.m3u8: line 2: the side counts 100 songs; a side holds at most 99");
  expect_refused(run_guarded(dir_.path(), {"listed.m3u8"}),
                 "listed.m3u8: line 202: a 100th song: a side holds at most 99");
}

// A name that a cue sheet's FILE line cannot hold is refused; names up to
// the longest the folder takes are written, their temporaries shortened.
TEST_F(Outputs, NamesOfTheOutput) {
  for (const char* name : {"a\"b.flac", "tab\there.flac", "bell\a.wav", "c1\xC2\x9B.flac"}) {
    SCOPED_TRACE(name);
    expect_refused(run_guarded(dir_.path(), {"-o", name, "p.m3u8"}),
                   ": will not write it: its cue sheet could not name it");
  }
  for (std::size_t bytes : {247, 248, 251, 255}) {
    SCOPED_TRACE(bytes);
    const std::string name = std::string(bytes - 4, 'n') + ".wav";
    RunResult result = run_guarded(dir_.path(), {"--rate=8000", "-o", name, "p.m3u8"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(file_exists(dir_.file(name)));
    EXPECT_NE(dir_.read(std::string(bytes - 4, 'n') + ".cue").find("FILE \"" + name + "\" WAVE"),
              std::string::npos);
    EXPECT_TRUE(hidden_in(dir_.path()).empty());
  }
}

// The same side as WAV after FLAC replaces the sheet it wrote before; a
// sheet of another file stays refused (Refusal.OutputsItMayNotWrite), and
// a file of the output's name that is no input is replaced.
TEST_F(Outputs, ReplacesItsOwnSheetInTheOtherFormat) {
  ASSERT_EQ(run_guarded(dir_.path(), {"--rate=8000", "p.m3u8"}).status, 0);
  EXPECT_NE(dir_.read("p.cue").find("FILE \"p.flac\" WAVE\n"), std::string::npos);
  dir_.write("p.wav", "an old file");
  RunResult wav = run_guarded(dir_.path(), {"--rate=8000", "-o", "p.wav", "p.m3u8"});
  EXPECT_EQ(wav.status, 0) << wav.err;
  EXPECT_NE(dir_.read("p.cue").find("FILE \"p.wav\" WAVE\n"), std::string::npos);
  EXPECT_EQ(read_wav(dir_.file("p.wav")).frames(), 11111);
  // Another side's sheet of the same file name is not this side's.
  dir_.write("other.m3u8", side_playlist("0:05", {{2, "Flac Tone", "tone.flac"}}));
  before_ = names_in(dir_.path());
  expect_refused(run_guarded(dir_.path(), {"--rate=8000", "-o", "p.flac", "other.m3u8"}),
                 "p.cue: will not write it: it is a cue sheet of another file");
}

// Messages name what is wrong: a song that cannot be opened by its mode,
// and a path of megabytes cut to its two ends.
TEST_F(Outputs, MessagesAboutSongs) {
  const std::string location = std::string(10 << 20, 'd') + "/song.flac";
  dir_.write("long.m3u8", side_playlist("0:05", {{2, "Long", location}}));
  ASSERT_EQ(run_shell(dir_.path(), "cp tone.wav locked.wav && chmod 000 locked.wav").status, 0);
  dir_.write("locked.m3u8", side_playlist("0:05", {{2, "Locked", "locked.wav"}}));
  before_ = names_in(dir_.path());
  RunResult result = run_guarded(dir_.path(), {"long.m3u8"});
  expect_refused(result, "long.m3u8: song 1, Long: ./dddd");
  EXPECT_LT(result.err.size(), 2000u);
  EXPECT_NE(result.err.find("dddd/song.flac: File name too long\n"), std::string::npos);
  // Run as root, the program runs as nobody, for whom the mode holds.
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0755), 0);
  expect_refused(run_guarded(dir_.path(), {"locked.m3u8"},
                             [] {
                               if (::geteuid() != 0) return;
                               if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 ||
                                   ::setuid(65534) != 0)
                                 ::_exit(126);
                             }),
                 "song 1, Locked: ./locked.wav: Permission denied");
}

// A render held on its standard output (a pipe full to the brim, so that
// its first line of --loudness waits), in folder dir: its process, and
// the pipe's reading end.
struct HeldRender {
  pid_t pid = -1;
  int reader = -1;
};

HeldRender start_held_render(const std::string& dir, const std::vector<std::string>& args) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  const std::string fill(4096, 'f');
  while (::write(fds[1], fill.data(), fill.size()) > 0) {
  }
  ::fcntl(fds[1], F_SETFL, 0);
  HeldRender held;
  held.pid = ::fork();
  if (held.pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                       SIGVTALRM, SIGPROF, SIGXCPU})
      ::signal(signal, SIG_DFL);
    // SIGQUIT and SIGXCPU dump a core by default: none in the folder.
    struct rlimit no_core = {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::alarm(kWatchdogSeconds);
    exec_render(args);
    ::_exit(127);
  }
  ::close(fds[1]);
  held.reader = fds[0];
  return held;
}

// Whether the process holds its song's spool, a file with no name any
// more, so that no spool is being made: a signal between the spool's
// creation and its unlinking could leave its name. True where /proc does
// not tell.
bool holds_unnamed_spool(pid_t pid) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (!dir) return !file_exists("/proc/self/fd");
  bool held = false;
  while (const struct dirent* entry = ::readdir(dir)) {
    char target[4096];
    const ssize_t n = ::readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<std::size_t>(n));
    held = held || (link.find("/.reelcalc-render-") != std::string::npos && link.size() > 10 &&
                    link.compare(link.size() - 10, 10, " (deleted)") == 0);
  }
  ::closedir(dir);
  return held;
}

// Waits until the render has started the side's file `output` (a hidden
// temporary that holds the start of a WAV file) and holds its one song's
// spool, or the watchdog's time.
bool wait_for_temporary(const std::string& dir, const std::string& output, pid_t pid) {
  const std::time_t end = std::time(nullptr) + kWatchdogSeconds;
  while (std::time(nullptr) < end) {
    for (const std::string& name : hidden_in(dir)) {
      struct stat st;
      if (name.rfind("." + output + ".", 0) == 0 && ::stat((dir + "/" + name).c_str(), &st) == 0 &&
          st.st_size >= 44 && holds_unnamed_spool(pid))
        return true;
    }
    struct timespec pause = {0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  return false;
}

// Every signal that ends a run leaves nothing behind, the run ended by it;
// a closed pipe ends it without a word.
TEST_F(Outputs, SignalsLeaveNothing) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                     SIGPROF, SIGXCPU, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    HeldRender held =
        start_held_render(dir_.path(), {"--loudness=-16", "--rate=8000", "-o", "p.wav", "p.m3u8"});
    ASSERT_TRUE(wait_for_temporary(dir_.path(), "p.wav", held.pid));
    if (signal == SIGPIPE) {
      ::close(held.reader);
    } else {
      ::kill(held.pid, signal);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(held.pid, &status, 0), held.pid);
    if (signal != SIGPIPE) ::close(held.reader);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(names_in(dir_.path()), before_);
  }
}

// After a kill (-9, nothing can clean up) the next run of the same output
// removes what the killed one left.
TEST_F(Outputs, NextRunRemovesWhatAKillLeft) {
  // A user's file of a temporary's name, but not of a sound file's bytes.
  dir_.write(".p.wav.keep01", "notes of a user's own");
  before_ = names_in(dir_.path());
  HeldRender held =
      start_held_render(dir_.path(), {"--loudness=-16", "--rate=8000", "-o", "p.wav", "p.m3u8"});
  ASSERT_TRUE(wait_for_temporary(dir_.path(), "p.wav", held.pid));
  ::kill(held.pid, SIGKILL);
  ::waitpid(held.pid, nullptr, 0);
  ::close(held.reader);
  EXPECT_EQ(hidden_in(dir_.path()).size(), 3u);
  RunResult again = run_guarded(dir_.path(), {"--rate=8000", "-o", "p.wav", "p.m3u8"});
  EXPECT_EQ(again.status, 0) << again.err;
  // Only the user's file stays.
  EXPECT_EQ(hidden_in(dir_.path()), std::vector<std::string>{".p.wav.keep01"});
  EXPECT_EQ(read_wav(dir_.file("p.wav")).frames(), 11111);
}

}  // namespace
