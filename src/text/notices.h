// The console texts of reelcalc: the usage, the summary, the notices before
// the report and the messages of a failed run. Every front-end prints them
// from here, so that each exists in one place.
#pragma once

#include <string>
#include <string_view>

#include "core/song_list.h"
#include "text/options.h"
#include "text/song_list_reader.h"

namespace reelcalc {

// The usage, printed when no argument is given. "sytnax" is the DOS
// program's own spelling; scripts compare this text, so it stays.
std::string_view usage_text();

// The usage, then every option on a line of its own and the exit
// statuses, printed for --help, -h and /?.
std::string help_text();

// "reelcalc VERSION" and a line end.
std::string version_text(std::string_view version);

// "Could not find the input file: NAME", NAME as typed, on standard output
// as the DOS program printed it.
std::string missing_input_notice(std::string_view name);

// The summary after the list is read: how many subsets the songs have.
// input_file is the list's name as the console shows it (upper case).
std::string summary_notice(const SongList& list, std::string_view input_file);

// Everything the console shows once the list is read, before
// write_report: the summary, then the stop and --best notices where
// they apply.
std::string list_read_notices(const SongList& list, std::string_view input_file,
                              const Options& options);

// "REELCALC will stop after N combinations are found.", for a list with a
// stop count other than 0. "1 combinations" is the DOS text, kept.
std::string stop_notice(const SongList& list);

// The notice of --best=N, with N as the options show it.
std::string best_notice(std::string_view best_text);

// The notice that the list has required songs.
std::string star_notice(std::string_view input_file);

// The notice that the report goes to a file, and the start of the progress
// line that follows it.
std::string report_file_notice(std::string_view output_file);
constexpr std::string_view kProgressStart = "\nWriting combination:";

// A message of a failed run as standard error shows it: "reelcalc: " and a
// line end around it.
std::string error_line(std::string_view message);

// The messages of the failures every front-end can meet.
constexpr std::string_view kTooManySongs = "too many songs in the list (at most 99)";
constexpr std::string_view kSidesNeedNoNegativeTimes =
    "--sides needs playing times of zero or more";
std::string input_too_large_message(std::string_view input_file);
// Why a list read with `status` (not kOk) gives no run; `reason` is the
// system's word for a failed read.
std::string list_read_failure(ReadStatus status, std::string_view input_file,
                              std::string_view reason);
std::string overwrite_input_message(std::string_view report_name);
std::string console_file_message(std::string_view report_name);
std::string cannot_create_report_message(std::string_view report_name, std::string_view reason);
std::string cannot_write_report_message(std::string_view report_name, std::string_view reason);

// The messages of --playlists.
constexpr std::string_view kNoSongSources =
    "the song list names no audio files; make it with reelcalc-list";
std::string unreadable_sources_message(std::string_view error);
// A playlist that would be written over `what`: "the song list", "the
// report file NAME", "the audio file NAME".
std::string playlist_overwrite_message(std::string_view playlist, std::string_view what);
std::string cannot_create_playlist_message(std::string_view playlist, std::string_view reason);
std::string cannot_write_playlist_message(std::string_view playlist, std::string_view reason);
// A playlist whose name is a symbolic link, which would carry it elsewhere.
std::string playlist_link_message(std::string_view playlist);
constexpr std::string_view kSourcesNeedListName =
    "the song sources name their files from the list's folder, which standard input does not "
    "tell; give the list's file name instead of -";
// A song whose time in the list is shorter than its audio plays.
std::string song_shorter_than_audio_message(int song, std::string_view title, TimeValue seconds,
                                            std::int64_t length_ms);
// An audio file of a planned song that is not there or cannot be read.
std::string missing_audio_message(std::string_view path, int song, std::string_view title,
                                  std::string_view reason);
constexpr std::string_view kNoPlaylistWritten =
    "no combination qualifies, so no playlist was written";

}  // namespace reelcalc

namespace reelcalc {

// The texts of reelcalc-list.
// "Usage: reelcalc-list [OPTION]... INPUT..." and a line end.
std::string_view list_usage_line();
// The usage line, then every option on a line of its own, for --help.
std::string list_help_text();
// The usage line and where to read more, after a mistake on the command
// line.
std::string list_usage_hint();
// "reelcalc-list VERSION" and a line end.
std::string list_version_text(std::string_view version);
// "PATH: the same file as FIRST, listed once": a file that a folder's walk
// reaches again through a link.
std::string listed_once_notice(std::string_view path, std::string_view first);
// "--require=TEXT matches no song"
std::string unmatched_require_message(std::string_view text);
constexpr std::string_view kNothingWritten = "nothing written";

}  // namespace reelcalc

namespace reelcalc {

// The texts of reelcalc-render: its --help.
std::string render_help_text();

}  // namespace reelcalc
