// reelcalc-list's rules on plain values: the kind of an input, a folder's
// listing, a playlist entry's song, a sheet's songs, the --require marks
// and the song sources for each place the list goes.
#include "list/list_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

// The test of file names that the folder listing below is given. The size is checked first because
// substr throws when its start lies past the end, and size() - 5 would wrap round on a shorter
// name. The comparison minds case, unlike input_kind.
bool audio_name(std::string_view name) {
  return name.size() > 5 &&
         (name.substr(name.size() - 5) == ".flac" || name.substr(name.size() - 4) == ".wav");
}

TEST(ListRules, InputKindByExtension) {
  // Only the last extension counts, in any case: x.cue.flac is audio, the dot in dir.cue/x belongs
  // to the folder, and "cue" has no extension at all. Whatever is neither a playlist nor a sheet
  // is taken as audio.
  const std::pair<const char*, InputKind> cases[] = {
      {"a.m3u", InputKind::kPlaylist},    {"A.M3U8", InputKind::kPlaylist},
      {"side.CUE", InputKind::kCueSheet}, {"x.cue.flac", InputKind::kAudio},
      {"dir.cue/x", InputKind::kAudio},   {"song.flac", InputKind::kAudio},
      {"cue", InputKind::kAudio},
  };
  for (const auto& [path, kind] : cases) EXPECT_EQ(input_kind(path), kind) << path;
}

TEST(ListRules, FolderListing) {
  using Type = FolderEntry::Type;
  // Left out are names that start with a dot, the pipe, the text file and the playlist. The sheet
  // is kept although audio_name refuses it, so folder_listing must accept sheets by itself.
  const FolderListing listing = folder_listing({{"zz.wav", Type::kFile},
                                                {"sub10", Type::kFolder},
                                                {"\xC3\x84pfel.flac", Type::kFile},
                                                {".hidden.wav", Type::kFile},
                                                {"side.cue", Type::kFile},
                                                {"notes.txt", Type::kFile},
                                                {"list.m3u", Type::kFile},
                                                {"sub2", Type::kFolder},
                                                {"pipe.wav", Type::kOther},
                                                {"apple.flac", Type::kFile},
                                                {".git", Type::kFolder},
                                                {"Side.flac", Type::kFile}},
                                               audio_name);
  // Case does not affect the order: side.cue comes before Side.flac because c precedes f. The name
  // in UTF-8 sorts ahead of apple.flac, where plain byte order would put it last.
  EXPECT_EQ(listing.files, (std::vector<std::string>{"\xC3\x84pfel.flac", "apple.flac", "side.cue",
                                                     "Side.flac", "zz.wav"}));
  // Numbers in names compare by value, so sub2 precedes sub10.
  EXPECT_EQ(listing.folders, (std::vector<std::string>{"sub2", "sub10"}));
}

TEST(ListRules, PlaylistEntrySong) {
  AudioFile tagged;
  tagged.artist = "Low Tide";
  tagged.title = "Kingfisher";
  // 21312 samples at 8000 a second are 2.664 s, which gives the 2664 ms below and, rounded up, 3
  // whole seconds.
  tagged.sample_frames = 21312;
  tagged.sample_rate = 8000;
  AudioFile untagged = tagged;
  untagged.artist = untagged.title = "";
  PlaylistEntry local;
  local.line = 3;
  local.location = "../mix/k.mp3";
  local.extinf_ms = 95000;
  local.extinf_title = "Named Here";
  PlaylistEntry stream = local;
  stream.location = "http://radio.example/s";
  stream.local = false;
  PlaylistEntry bare = local;
  // A length of 0 is what read_m3u gives for an unknown one, so this entry has nothing to fall
  // back on.
  bare.extinf_ms = 0;

  // The file could be read, so its own length counts and not the 95000 ms of the #EXTINF line.
  EntryResult read = playlist_entry_song("lists/p.m3u", local, &tagged, "");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.song.title, "Low Tide - Kingfisher");  // the file's tags win
  EXPECT_EQ(read.song.seconds, 3);
  EXPECT_EQ(read.song.length_ms, 2664);
  // The entry's location is taken from the playlist's folder, and the ".." stays in;
  // song_sources_of folds it later.
  EXPECT_EQ(read.song.path, "lists/../mix/k.mp3");
  EXPECT_EQ(playlist_entry_song("lists/p.m3u", local, &untagged, "").song.title, "Named Here");

  EntryResult missing = playlist_entry_song("lists/p.m3u", local, nullptr, "No such file");
  ASSERT_TRUE(missing.ok);  // #EXTINF stands in
  EXPECT_EQ(missing.song.title, "Named Here");
  EXPECT_EQ(missing.song.length_ms, 95000);
  EXPECT_EQ(missing.song.kind, SongSource::Kind::kFile);

  EntryResult url = playlist_entry_song("lists/p.m3u", stream, nullptr, "not a file");
  ASSERT_TRUE(url.ok);
  EXPECT_EQ(url.song.kind, SongSource::Kind::kUrl);
  EXPECT_EQ(url.song.path, "http://radio.example/s");

  // With neither a file nor an #EXTINF length the entry gives no song, only a message that names
  // the playlist, the line, the location and the reason passed in.
  EntryResult none = playlist_entry_song("lists/p.m3u", bare, nullptr, "No such file");
  EXPECT_FALSE(none.ok);
  EXPECT_EQ(none.message,
            "lists/p.m3u: line 3 (../mix/k.mp3): No such file, and no #EXTINF length stands in "
            "for it");
}

TEST(ListRules, CueSheetSongs) {
  // Builds a track that has a start, counted in CUE frames of 75 to the second.
  auto mark = [](int number, const char* file, std::int64_t start, const char* title = "") {
    CueTrack track;
    track.number = number;
    track.file = file;
    track.title = title;
    track.has_start = true;
    track.start_frames = start;
    return track;
  };
  // Tracks 1 and 3 end at the next mark in the same file, so their times need no audio file.
  // Tracks 2, 4 and 5 are the last in theirs and need its length.
  const std::vector<CueTrack> tracks = {
      mark(1, "a.flac", 0, "One"), mark(2, "a.flac", 100), mark(3, "gone.flac", 0, "Timed"),
      mark(4, "gone.flac", 75, "Needs the file"), mark(5, "bad.mp3", 0, "Unread")};
  // Three outcomes of reading a file: read, missing, and there but not readable. The map's keys
  // are the names as the sheet writes them, without the sheet's folder.
  SheetAudio a;
  a.read = true;
  a.length = {24008, 8000};  // 3.001 s
  SheetAudio gone;
  gone.missing = true;
  gone.error = "cannot read its audio file gone.flac: No such file or directory";
  SheetAudio bad;
  bad.error = "cannot read its audio file bad.mp3: the file gives no playing time";
  const SheetResult result =
      cue_sheet_songs("disc/s.cue", tracks, {{"a.flac", a}, {"gone.flac", gone}, {"bad.mp3", bad}});
  ASSERT_EQ(result.songs.size(), 3u);
  EXPECT_EQ(result.songs[0].title, "One");
  // 100 / 75 s is 1333.3 ms, rounded up.
  EXPECT_EQ(result.songs[0].length_ms, 1334);  // 100 frames
  EXPECT_EQ(result.songs[0].seconds, 2);
  EXPECT_EQ(result.songs[0].end_frames, 100);
  // A track without a title is named by its number, in two digits.
  EXPECT_EQ(result.songs[1].title, "Track 02");
  EXPECT_EQ(result.songs[1].length_ms, 1668);  // 3.001 s less 100 frames, rounded up
  // 3.001 s are 225.075 frames, rounded up to a whole frame.
  EXPECT_EQ(result.songs[1].end_frames, 226);
  EXPECT_EQ(result.songs[1].path, "disc/a.flac");
  EXPECT_EQ(result.songs[1].kind, SongSource::Kind::kTrack);
  // Track 3 becomes a song although gone.flac is missing, as track 4's mark ends it.
  EXPECT_EQ(result.songs[2].title, "Timed");
  EXPECT_EQ(result.messages, (std::vector<std::string>{"disc/s.cue: track 4: " + gone.error,
                                                       "disc/s.cue: track 5: " + bad.error}));
  EXPECT_EQ(cue_sheet_songs("x.cue", {}, {}).messages,
            std::vector<std::string>{"x.cue: the sheet holds no TRACK"});
}

TEST(ListRules, MarkRequired) {
  // found and songs run in parallel: the text is looked for in found[i], and the mark is set on
  // songs[i].
  std::vector<FoundSong> found(3);
  found[0].title = "Mara Vell - Ashes";
  found[0].path = "mix/03.ogg";
  found[1].title = "Low Tide";
  found[1].path = "mix/BONUS/x.flac";
  found[2].title = "\xC3\x84pfel";
  found[2].path = "y.flac";
  std::vector<ListSong> songs(3);
  // "ASHES" matches a title and "bonus/" a path, both without regard to case. Texts that match no
  // song are returned.
  const std::vector<std::string> unmatched =
      mark_required(found, {"ASHES", "bonus/", "zzz", "\xC3\x84"}, &songs);
  EXPECT_EQ(unmatched, std::vector<std::string>{"zzz"});
  EXPECT_TRUE(songs[0].required);
  EXPECT_TRUE(songs[1].required);
  EXPECT_TRUE(songs[2].required);  // bytes beyond ASCII match as they are
  std::vector<ListSong> none(3);
  // The small letter does not find the capital one in found[2]: case is ignored for ASCII letters
  // only.
  EXPECT_EQ(mark_required(found, {"\xC3\xA4"}, &none), std::vector<std::string>{"\xC3\xA4"});
}

// The paths of the block, on a file system where /home/me/music is a link
// to /disk/music.
TEST(ListRules, SourcesForEachTarget) {
  FolderView view;
  view.current_folder = "/home/me";
  // Plays the link without touching the disk: /home/me/music/side.flac becomes
  // /disk/music/side.flac, and other paths come back unchanged.
  view.real_path = [](const std::string& path, std::string* real) {
    const std::string link = "/home/me/music";
    *real =
        path.compare(0, link.size(), link) == 0 ? "/disk/music" + path.substr(link.size()) : path;
    return true;
  };
  std::vector<FoundSong> found(4);
  found[0].path = "music/lists/../a.flac";  // a playlist's entry, through the link
  found[0].length_ms = 2000;
  found[1].path = "music/side.flac";
  found[1].kind = SongSource::Kind::kTrack;
  found[1].start_frames = 75;
  found[1].end_frames = 150;
  found[1].length_ms = 1000;
  found[2].path = "http://radio.example/s";
  found[2].kind = SongSource::Kind::kUrl;
  found[3].path = "/home/me/music//b.flac";  // named by an absolute path
  std::vector<ListSong> songs = {{"A", 2, true}, {"B", 1, false}, {"C", 1, false}, {"D", 1, false}};

  SourcesBase base;
  // The default target is not a file, so relative paths are written from the working folder. The
  // link's own name stays in them: music, not /disk/music.
  std::vector<SongSource> out = song_sources_of(found, songs, {}, view, &base);
  EXPECT_EQ(base, SourcesBase::kWorkingFolder);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].location, "music/a.flac");
  // A required song carries a star before its title.
  EXPECT_EQ(out[0].title, "*A");
  EXPECT_EQ(out[0].length_ms, 2000);
  EXPECT_EQ(out[0].number, 1);
  EXPECT_EQ(out[1].location, "music/side.flac");
  EXPECT_EQ(out[1].start_frames, 75);
  EXPECT_EQ(out[1].end_frames, 150);
  EXPECT_EQ(out[2].location, "http://radio.example/s");
  // An absolute path stays absolute here; only its doubled slash is folded.
  EXPECT_EQ(out[3].location, "/home/me/music/b.flac");

  ListTarget file;
  file.to_file = true;
  file.output = "lists/list.txt";
  // The list now lies in /home/me/lists, so paths start from there and need a "../". This holds
  // for the song named by an absolute path too, while the URL is left as it is.
  out = song_sources_of(found, songs, file, view, &base);
  EXPECT_EQ(base, SourcesBase::kListFolder);
  EXPECT_EQ(out[0].location, "../music/a.flac");
  EXPECT_EQ(out[1].location, "../music/side.flac");
  EXPECT_EQ(out[2].location, "http://radio.example/s");
  EXPECT_EQ(out[3].location, "../music/b.flac");
}

}  // namespace
}  // namespace reelcalc
