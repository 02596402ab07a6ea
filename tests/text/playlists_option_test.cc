// The --playlists checks on plain values: a file system given as a table
// (names, links, real folders), so that every refusal is seen without a
// disk, and the song times against their sources' lengths.
#include "text/playlists_option.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "text/song_list_reader.h"

namespace reelcalc {
namespace {

using Kind = FileInfo::Kind;

// A file system of a few names under /home/u: each name's entry, what it
// leads to once its links are followed, and the real paths of folders.
class TableEnv : public Env {
 public:
  // A plain file, folder or other entry at an absolute path.
  void add(const std::string& path, Kind kind) {
    // A plain entry leads to itself, so both tables get the same value, inode included.
    FileInfo info;
    info.kind = kind;
    // Numbers start at 1 and are not given out twice, so two entries share an inode only where
    // link() copies one.
    info.inode = ++inodes_;
    entries_[path] = info;
    followed_[path] = info;
  }
  // A symbolic link at `path` to the entry at `target` (which may be missing).
  void link(const std::string& path, const std::string& target) {
    FileInfo info;
    info.kind = Kind::kLink;
    // The link's own entry has its own inode; the one it leads to is kept apart in followed_.
    info.inode = ++inodes_;
    entries_[path] = info;
    // The target is looked up now, not when asked for: add it before the link, or the link stays a
    // dangling one. The copy keeps the target's inode, so a link to songs.txt, once followed, is
    // recognisably the same file.
    auto found = followed_.find(target);
    followed_[path] = found != followed_.end() ? found->second : missing();
    real_[path] = target;
  }
  void real_folder(const std::string& path, const std::string& real) { real_[path] = real; }
  // Follows links, and throws std::out_of_range for a name that was not added.
  FileInfo at(const std::string& path) const { return followed_.at(path); }

  int standard_input() override { return kNoHandle; }
  int standard_output() override { return kNoHandle; }
  int open_to_read(const std::string&, int* error) override { return fail(error); }
  long read(int, char*, std::size_t, int*) override { return 0; }
  FileInfo info(int) override { return missing(); }
  // Following or not is just a choice of table. For keep-1.m3u8 the one holds a regular file, the
  // other a link.
  FileInfo info(const std::string& name, bool follow_links) override {
    const std::map<std::string, FileInfo>& table = follow_links ? followed_ : entries_;
    auto found = table.find(absolute(name));
    return found != table.end() ? found->second : missing();
  }
  // Gives 0 for any folder, even one that is absent, so the reason "No such file or directory"
  // expected for none/pl does not come from here.
  int can_create_in(const std::string&) override { return 0; }
  // Creating, replacing and writing all fail, so a check that passes has done so without touching
  // a file.
  int create_or_empty(const std::string&, int* error) override { return fail(error); }
  int create_new(const std::string&, int* error) override { return fail(error); }
  int replace(const std::string&, const FileInfo&, int* error) override { return fail(error); }
  int write_all(int, std::string_view) override { return EIO; }
  int close(int) override { return 0; }
  bool is_terminal(int) override { return false; }
  int remove(const std::string&) override { return ENOENT; }
  FolderView folder_view() override {
    FolderView view;
    view.current_folder = "/home/u";
    // The lambda keeps `this` and reads the tables when called: entries added later are seen, but
    // the view must not outlive this object.
    view.real_path = [this](const std::string& path, std::string* real) {
      // The folder's real path, then the name in it.
      const std::size_t slash = path.rfind('/');
      // For "/elsewhere" the slash is at 0 and the substring would be empty, so the root is named
      // outright.
      const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
      auto linked = real_.find(path);
      // A dangling link has an entry in followed_, one that holds an error, so the count of the
      // path below would let it through; its target has to be looked up instead.
      if (linked != real_.end() && followed_.count(linked->second) == 0) return false;
      // The current folder resolves even in a table where it was not added.
      if (followed_.count(path) == 0 && path != "/home/u") return false;
      if (linked != real_.end()) {
        *real = linked->second;
        return true;
      }
      // Only the folder directly above is looked up, which is enough for the one level of links
      // used here. For /home/u/music that is /home/u, which is no link, so the path comes back as
      // it was.
      auto folder_real = real_.find(folder);
      // When this is "/", the next line drops it, because the rest of the path already begins with
      // a slash.
      const std::string real_folder = folder_real != real_.end() ? folder_real->second : folder;
      *real = (real_folder == "/" ? "" : real_folder) + path.substr(slash);
      return true;
    };
    return view;
  }

 private:
  static FileInfo missing() {
    FileInfo info;
    // The error is what tells a missing name from a real entry; the other fields keep their
    // defaults.
    info.error = ENOENT;
    return info;
  }
  static int fail(int* error) {
    *error = EACCES;
    return kNoHandle;
  }
  // Handles just the forms these tests use: ".", one leading "./", relative and absolute.
  // "./x-2.m3u8" becomes /home/u/x-2.m3u8, but a ".." or a later "./" is not resolved and would
  // find no entry.
  static std::string absolute(const std::string& name) {
    if (name == ".") return "/home/u";
    if (name.compare(0, 2, "./") == 0) return "/home/u/" + name.substr(2);
    return name[0] == '/' ? name : "/home/u/" + name;
  }

  // What stands at each name itself, links not followed.
  std::map<std::string, FileInfo> entries_;
  // What each name leads to; for a plain entry the same as in entries_.
  std::map<std::string, FileInfo> followed_;
  // From a link's path to its target, dangling links included.
  std::map<std::string, std::string> real_;
  std::uint64_t inodes_ = 0;
};

// A stop count of 0, the window 3:00 to 4:00, then titles and times. Both songs together last 2:40
// + 1:20 = 4:00, exactly the upper limit.
const std::string kSongs = "0\n3:00\n4:00\nMorning\n2:40\n*Blue Moon\n1:20\n";
// Tab-separated number, kind, place and title. Numbers and titles match kSongs, the '*' included,
// and the relative paths start from the list's folder.
const std::string kSources =
    "\nSong sources written by reelcalc-list:\n"
    "1\tfile\tmusic/morning.flac\tMorning\n"
    "2\tfile\tmusic/blue.flac\t*Blue Moon\n";

// GoogleTest builds a new fixture for each test, so entries and links added in one are not there
// in the next.
class PlaylistChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.add("/home/u", Kind::kFolder);
    env_.add("/home/u/music", Kind::kFolder);
    env_.add("/home/u/music/morning.flac", Kind::kRegular);
    env_.add("/home/u/music/blue.flac", Kind::kRegular);
    env_.add("/home/u/songs.txt", Kind::kRegular);
    std::istringstream in(kSongs);
    // If the list cannot be read, this ASSERT in SetUp keeps the test body from running on a
    // half-filled list.
    ASSERT_EQ(read_song_list(in, list_), ReadStatus::kOk);
  }

  // The message of prepare()'s refusal, or "" when it lets the run go on.
  std::string refusal(const std::vector<std::string>& args,
                      const std::string& list_name = "songs.txt",
                      const std::string& sources = kSources) {
    Options options;
    std::string error;
    // An EXPECT, because ASSERT macros return without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(parse_options(args, options, error)) << error;
    PlaylistRun run = playlist_run(options, list_, list_name);
    // The list's entry is what lets a playlist name that leads to the same file be noticed.
    // Standard input has no name to look up, so "-" leaves the field as playlist_run() set it.
    if (list_name != "-") run.list = env_.at("/home/u/" + list_name);
    std::string message;
    return playlists_.prepare(run, list_, sources, env_, &message) ? "" : message;
  }

  TableEnv env_;
  SongList list_;
  // A member rather than a local of refusal(), so that a test can call audio_present() after the
  // prepare() that came before it.
  Playlists playlists_;
};

TEST_F(PlaylistChecks, WhereEachPlaylistWouldLand) {
  env_.add("/elsewhere", Kind::kFolder);
  env_.add("/elsewhere/keep.txt", Kind::kRegular);
  env_.link("/home/u/keep-1.m3u8", "/elsewhere/keep.txt");
  // The target is never added, which makes this link a dangling one; it must be refused like the
  // link to a file that exists.
  env_.link("/home/u/gone-1.m3u8", "/elsewhere/gone.txt");
  env_.link("/home/u/list-1.m3u8", "/home/u/songs.txt");
  env_.link("/home/u/out", "/elsewhere");
  env_.add("/home/u/pipe-1.m3u8", Kind::kOther);
  env_.add("/home/u/old-1.m3u8", Kind::kRegular);
  struct Case {
    std::vector<std::string> args;
    // Empty where the run may go on.
    std::string message;
  };
  // Playlists are named from the prefix and a number counted from 1. With --best=2 and the prefix
  // x they are x-1 and x-2, and the report clashes with the second, so the checks have to go past
  // the first name.
  const Case cases[] = {
      {{"--best=1", "--playlists=keep"},
       "refusing to write the playlist keep-1.m3u8 through a symbolic link"},
      {{"--best=1", "--playlists=gone"},
       "refusing to write the playlist gone-1.m3u8 through a symbolic link"},
      // What a link leads to is named first, where it is the run's own.
      {{"--best=1", "--playlists=list"},
       "refusing to write the playlist list-1.m3u8 over the song list"},
      {{"--best=1", "--playlists=pipe"},
       "cannot create the playlist pipe-1.m3u8: not a regular file"},
      // Neither is there yet: the report lands in the same real folder.
      {{"--best=1", "/o=out/pl-1.m3u8", "--playlists=/elsewhere/pl"},
       "refusing to write the playlist /elsewhere/pl-1.m3u8 over the report file out/pl-1.m3u8"},
      {{"--best=2", "/o=./x-2.m3u8", "--playlists=x"},
       "refusing to write the playlist x-2.m3u8 over the report file ./x-2.m3u8"},
      {{"--best=1", "--playlists=none/pl"},
       "cannot create the playlist none/pl-1.m3u8: No such file or directory"},
      {{"--best=1", "--playlists=old"}, ""},
      {{"--best=1", "/o=report.txt", "--playlists=out/pl"}, ""},
  };
  // The rows can share one set of tables because nothing a run does here creates or changes an
  // entry.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(refusal(c.args), c.message);
  }
}

TEST_F(PlaylistChecks, TheFolderThePathsStartFrom) {
  const std::string relative = kSources;
  EXPECT_EQ(refusal({"--best=1", "--playlists=pl"}, "-", relative),
            "the song sources name their files from the list's folder, which standard input does "
            "not tell; give the list's file name instead of -");
  // Absolute paths and streams need no folder.
  const std::string absolute =
      "\nSong sources written by reelcalc-list:\n"
      "1\tfile\t/home/u/music/morning.flac\tMorning\n"
      "2\turl\thttp://radio.example/blue\t*Blue Moon\n";
  // The list still comes from standard input; only the sources differ, so the refusal above is due
  // to their relative paths and not to "-" itself.
  EXPECT_EQ(refusal({"--best=1", "--playlists=pl"}, "-", absolute), "");
}

TEST_F(PlaylistChecks, OnlyThePlannedSongsNeedTheirAudio) {
  // Replaces the regular file from SetUp in both tables, so song 2 now has a folder where its
  // audio should be.
  env_.add("/home/u/music/blue.flac", Kind::kFolder);
  // This has to come first: audio_present() gets neither the sources nor the file system, so it
  // relies on what prepare() kept. That prepare() accepts the folder shows that it leaves the
  // audio to the later check.
  ASSERT_EQ(refusal({"--best=1", "--playlists=pl"}), "");
  std::string message;
  EXPECT_TRUE(playlists_.audio_present(list_, {{{1}, {}}}, &message));
  // Song numbers count from 1. The first plan entry alone passed above; adding one with song 2 is
  // what brings in the unreadable file.
  EXPECT_FALSE(playlists_.audio_present(list_, {{{1}, {}}, {{1, 2}, {}}}, &message));
  EXPECT_EQ(message,
            "cannot read the audio file /home/u/music/blue.flac of song 2 (Blue Moon): Is a "
            "directory");
}

// Compares whole listed seconds with lengths in milliseconds; a song passes when its listed time
// is at least its audio's length.
TEST(TimesCoverAudio, ASongListedShorterThanItsAudioIsRefused) {
  SongList list;
  std::istringstream in("0\n1:00\n2:00\nLong\n1:01\n*Short\n0:05\nExact\n0:18\n");
  ASSERT_EQ(read_song_list(in, list), ReadStatus::kOk);
  // Indexed from 0 while the messages count from 1, so sources[1] belongs to song 2.
  std::vector<SongSource> sources(3);
  sources[0].length_ms = 60'001;  // 1:01 covers it, as the list rounds up
  sources[1].length_ms = 18'250;
  // Equal to the listed 0:18, which is enough; the refusal below is about song 2, whose 5000 ms
  // fall short of 18250.
  sources[2].length_ms = 18'000;
  std::string message;
  EXPECT_FALSE(times_cover_audio(list, sources, &message));
  EXPECT_EQ(message,
            "song 2 of the list (Short) is listed as 0:05, shorter than its audio, which plays "
            "0:18.250");
  // Lengths that are not known, and a margin the user chose, pass.
  sources[1].length_ms = 0;
  // With song 2 at 0, meaning unknown, the other two decide: 61000 ms against 60001, and 18000
  // against 18000.
  EXPECT_TRUE(times_cover_audio(list, sources, &message));
  // One millisecond over the listed time is already too long, so the comparison allows no
  // tolerance.
  sources[2].length_ms = 18'001;
  EXPECT_FALSE(times_cover_audio(list, sources, &message));
  EXPECT_EQ(message,
            "song 3 of the list (Exact) is listed as 0:18, shorter than its audio, which plays "
            "0:18.001");
}

}  // namespace
}  // namespace reelcalc
