/*
 * Turns what was read from files, playlists and sheets into FoundSong values, or into messages for
 * those that give none. The three song makers share song_of and then fill in what is particular to
 * their kind. The later steps, mark_required and song_sources_of, pair found songs with list songs
 * by index, so both vectors must keep the same order and length. Marking has to come first,
 * because the sources copy the required mark into their titles.
 */
#include "list/list_rules.h"

#include <algorithm>
#include <utility>

#include "media/length_rules.h"
#include "text/ascii_text.h"
#include "text/file_paths.h"
#include "text/name_order.h"
#include "text/printable.h"

namespace reelcalc {

namespace {

// A dot before the last slash belongs to a folder: "a.b/song" has no extension, while "x/Mix.CUE"
// gives "cue".
std::string extension_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return lower_ascii(path.substr(dot + 1));
}

// Keeps the slash so that a name can be appended directly: "a/b.cue" gives "a/", and "b.cue" gives
// "".
std::string folder_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(0, slash + 1));
}

// Leaves the album and the frame range at their defaults for the caller to set.
FoundSong song_of(std::string title, std::int64_t length_ms, std::int64_t seconds, std::string path,
                  SongSource::Kind kind) {
  FoundSong song;
  song.title = std::move(title);
  song.length_ms = length_ms;
  song.seconds = seconds;
  song.path = std::move(path);
  song.kind = kind;
  return song;
}

// The album of a file: its tag, else its folder's name.
std::string album_of(const std::string& tag, const std::string& path) {
  return album_or_folder(tag, path);
}

}  // namespace

// Audio is the answer for every other extension and for none, so it does not show that the file
// holds sound; folder_listing asks is_audio_name as well.
InputKind input_kind(std::string_view path) {
  const std::string extension = extension_of(path);
  if (extension == "m3u" || extension == "m3u8") return InputKind::kPlaylist;
  if (extension == "cue") return InputKind::kCueSheet;
  return InputKind::kAudio;
}

// Joins without tidying: "../b.flac" in "mix/a.m3u" becomes "mix/../b.flac".
std::string beside(std::string_view list_path, std::string_view written) {
  if (!written.empty() && written[0] == '/') return std::string(written);
  return folder_of(list_path) + std::string(written);
}

std::int64_t seconds_of(const AudioFile& file) {
  if (file.sample_rate > 0) return seconds_rounded_up(file.sample_frames, file.sample_rate);
  return seconds_rounded_up(file.length_ms);
}

// Tests the rate just as seconds_of does, so that both lengths of a song come from the same
// measure.
std::int64_t milliseconds_of(const AudioFile& file) {
  if (file.sample_rate > 0) return milliseconds_rounded_up(file.sample_frames, file.sample_rate);
  return file.length_ms;
}

FoundSong audio_song(const AudioFile& file, const std::string& path) {
  FoundSong song = song_of(song_title(file.artist, file.title, file_stem(path)),
                           milliseconds_of(file), seconds_of(file), path, SongSource::Kind::kFile);
  song.album = album_of(file.album, path);
  return song;
}

FolderListing folder_listing(std::vector<FolderEntry> entries,
                             bool (*is_audio_name)(std::string_view)) {
  // Sorting before the split gives files and folders the same order; entries is this function's
  // own copy.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return name_before(a.name, b.name); });
  FolderListing listing;
  for (const FolderEntry& entry : entries) {
    if (entry.name.empty() || is_hidden_name(entry.name)) continue;
    if (entry.type == FolderEntry::Type::kFolder) {
      listing.folders.push_back(entry.name);
    } else if (entry.type == FolderEntry::Type::kFile &&
               (input_kind(entry.name) == InputKind::kCueSheet || is_audio_name(entry.name))) {
      listing.files.push_back(entry.name);
    }
  }
  return listing;
}

// Tries the file first, then a positive #EXTINF length, and only then gives a message. An #EXTINF
// of 0 therefore cannot stand in for an unreadable file.
EntryResult playlist_entry_song(const std::string& playlist, const PlaylistEntry& entry,
                                const AudioFile* file, const std::string& error) {
  EntryResult result;
  const std::string path = entry.local ? beside(playlist, entry.location) : entry.location;
  if (file != nullptr) {
    // The #EXTINF text ranks below the tags but above the file's name.
    const std::string fallback = entry.extinf_title.empty() ? file_stem(path) : entry.extinf_title;
    result.song = song_of(song_title(file->artist, file->title, fallback), milliseconds_of(*file),
                          seconds_of(*file), path, SongSource::Kind::kFile);
    result.song.album = album_of(file->album, path);
    result.ok = true;
  } else if (entry.extinf_ms > 0) {
    result.song = song_of(song_title("", entry.extinf_title, file_stem(entry.location)),
                          entry.extinf_ms, seconds_rounded_up(entry.extinf_ms), path,
                          entry.local ? SongSource::Kind::kFile : SongSource::Kind::kUrl);
    // A stream has no folder to take an album from, so its album stays empty.
    if (entry.local) result.song.album = album_of("", path);
    result.ok = true;
  } else {
    result.message = shown_name(playlist) + ": line " + std::to_string(entry.line) + " (" +
                     shown_name(entry.location) + "): " + error +
                     ", and no #EXTINF length stands in for it";
  }
  return result;
}

// The map needs an entry for the file of each audio track, even an empty name, since at() throws
// on a missing key. Data tracks are skipped before any lookup.
SheetResult cue_sheet_songs(const std::string& sheet, const std::vector<CueTrack>& tracks,
                            const std::map<std::string, SheetAudio>& audio) {
  SheetResult result;
  if (tracks.empty()) {
    result.messages.push_back(shown_name(sheet) + ": the sheet holds no TRACK");
    return result;
  }
  // The error is copied even on success and ends up in the span, where any text drops the track.
  // An entry with read set must therefore have an empty error.
  auto length = [&](const std::string& file, FileLength* length, std::string* error) {
    const SheetAudio& found = audio.at(file);
    *length = found.length;
    *error = found.error;
    return found.read;
  };
  const std::vector<CueSpan> spans = cue_track_spans(tracks, length);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CueTrack& track = tracks[i];
    if (!track.audio) continue;
    const SheetAudio& file = audio.at(track.file);
    // A missing file keeps the span's own result: with starts at frames 0 and 13500, the first
    // track still gets 180 seconds at 75 frames a second, and only a track that needs the file's
    // end fails. A file that is there but unreadable puts its own error on every track, even those
    // the marks could time.
    const std::string& error = file.read || file.missing ? spans[i].error : file.error;
    if (!error.empty()) {
      result.messages.push_back(shown_name(sheet) + ": track " + std::to_string(track.number) +
                                ": " + error);
      continue;
    }
    // A track without a TITLE is named by its number, not by the sheet's file.
    const std::string fallback =
        "Track " + std::string(track.number < 10 ? "0" : "") + std::to_string(track.number);
    std::string title = track.title;
    // A title of blanks alone counts as none, so track 7 becomes "Track 07".
    if (title.find_first_not_of(" \t") == std::string::npos) title = fallback;
    FoundSong song = song_of(song_title(track.performer, title, fallback), spans[i].length_ms,
                             spans[i].seconds, beside(sheet, track.file), SongSource::Kind::kTrack);
    song.start_frames = track.start_frames;
    song.end_frames = spans[i].end_frames;
    // Taken from the sheet's path, not the audio file's, so tracks from files in different folders
    // still share one album.
    song.album = album_of("", sheet);
    result.songs.push_back(std::move(song));
  }
  return result;
}

// Only sets marks and never clears one, so songs must hold at least as many elements as found. An
// empty text would match every song; parse_list_options refuses it.
std::vector<std::string> mark_required(const std::vector<FoundSong>& found,
                                       const std::vector<std::string>& texts,
                                       std::vector<ListSong>* songs) {
  std::vector<std::string> unmatched;
  for (const std::string& text : texts) {
    const std::string needle = lower_ascii(text);
    bool matched = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
      // The search goes on after a match, because one text may require several songs.
      if (lower_ascii(found[i].title).find(needle) != std::string::npos ||
          lower_ascii(found[i].path).find(needle) != std::string::npos) {
        (*songs)[i].required = true;
        matched = true;
      }
    }
    if (!matched) unmatched.push_back(text);
  }
  return unmatched;
}

std::vector<SongSource> song_sources_of(const std::vector<FoundSong>& found,
                                        const std::vector<ListSong>& songs,
                                        const ListTarget& target, const FolderView& view,
                                        SourcesBase* base) {
  *base = target.to_file ? SourcesBase::kListFolder : SourcesBase::kWorkingFolder;
  // Must agree with *base, which tells the reader of the list where relative paths start.
  const std::string from = target.to_file ? folder_of_path(target.output) : ".";
  std::vector<SongSource> sources;
  for (std::size_t i = 0; i < found.size(); ++i) {
    SongSource source;
    source.number = static_cast<int>(i) + 1;
    source.kind = found[i].kind;
    const std::string& path = found[i].path;
    // Comes before the path branches, which would treat a URL as a file name.
    if (source.kind == SongSource::Kind::kUrl) {
      source.location = path;
    } else if (!target.to_file && !path.empty() && path[0] == '/') {
      source.location = absolute_path(path, view);
    } else {
      source.location = path_from_folder(from, path, view);
    }
    source.start_frames = found[i].start_frames;
    source.end_frames = found[i].end_frames;
    source.length_ms = found[i].length_ms;
    // The star is read from the mark, so a song marked after this call would lack it.
    source.title = (songs[i].required ? "*" : "") + songs[i].title;
    // Set even when the album is empty, as it is for a stream.
    source.has_album = true;
    source.album = found[i].album;
    sources.push_back(std::move(source));
  }
  return sources;
}

}  // namespace reelcalc
