// The program's rules the page applies as a person edits and exports, for
// the page's script: how a time is read and written, how many blocks a
// report holds, the song limit, a list's end and its song sources, the
// order and the kinds of the audio files of a folder, the name of a
// plan's playlist and its file, the boxes of the tape and the question and
// their command line, and the page's refusals (see page_rules.h). Each answer is a record of
// wire.h, its layout written beside its function.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/request.h"
#include "core/song_list.h"
#include "text/block_limit.h"
#include "text/file_paths.h"
#include "text/side_playlist_writer.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
#include "text/tape_options.h"
#include "text/time_values.h"
#include "web/door.h"
#include "web/page_rules.h"
#include "web/wire.h"

using reelcalc::new_answer;

namespace {

// A typed time or pause as rc_read_time answers it.
void answer_typed_time(const reelcalc::TypedTime& time) {
  reelcalc::WireWriter& out = new_answer();
  out.u32(time.status == reelcalc::TypedTime::Status::kTime       ? 0
          : time.status == reelcalc::TypedTime::Status::kNotATime ? 1
                                                                  : 2);
  out.f64(static_cast<double>(time.seconds));
}

}  // namespace

// A total as the report writes it ("4:05", "-1:30").
void rc_time_text(double seconds) {
  new_answer().bytes(reelcalc::format_total_time(static_cast<reelcalc::TimeValue>(seconds)));
}

// A time typed into one of the page's boxes: minutes and seconds as the
// song list reads them ("3:45", "3.45", "4:5" is 4:50, ":45"), or a whole
// number of seconds ("225"), with blanks around it. The answer: a status
// (0 a time, 1 not written as a time, 2 nothing but blanks) and the
// seconds. A list line that is no time reads as 0:00; the page marks it
// instead.
void rc_read_time(const char* text, int size) {
  answer_typed_time(reelcalc::read_typed_time(std::string_view(text, size)));
}

// A pause typed into its box (see read_typed_pause), answered as
// rc_read_time answers.
void rc_read_pause(const char* text, int size) {
  answer_typed_time(reelcalc::read_typed_pause(std::string_view(text, size)));
}

// Where each song of a side starts along it, to the second, as the side's
// playlist says (see song_start_seconds): `songs` holds for each song its
// time in the list and its recorded length in milliseconds (0: none), both
// 64-bit floats. The answer: the count, then each start as a 64-bit float.
void rc_song_start_seconds(double gap, const char* songs, int size) {
  reelcalc::SidePlaylist side;
  side.gap = static_cast<reelcalc::TimeValue>(gap);
  for (reelcalc::WireFields f(songs, size); f.more();) {
    reelcalc::PlaylistSong song;
    song.seconds = static_cast<reelcalc::TimeValue>(f.f64());
    song.length_ms = static_cast<std::int64_t>(f.f64());
    side.songs.push_back(std::move(song));
  }
  const std::vector<reelcalc::TimeValue> starts = reelcalc::song_start_seconds(side);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(starts.size()));
  for (reelcalc::TimeValue start : starts) out.f64(static_cast<double>(start));
}

// The most blocks a report holds: question 0 a listing, 1 the best `best`,
// 2 a count; 0 for no limit.
double rc_block_limit(double stop, int question, double best) {
  reelcalc::SongList list;
  list.stop_after_combo = static_cast<std::int64_t>(stop);
  reelcalc::SearchRequest request;
  request.question = question == 1   ? reelcalc::SearchRequest::Question::kBest
                     : question == 2 ? reelcalc::SearchRequest::Question::kCount
                                     : reelcalc::SearchRequest::Question::kList;
  request.best = static_cast<std::int64_t>(best);
  return static_cast<double>(std::max<std::int64_t>(0, reelcalc::block_limit(list, request)));
}

// The most songs a list holds.
int rc_most_songs() { return reelcalc::kMaxSongs; }

// The whole seconds a song of `length_ms` milliseconds takes on tape.
double rc_seconds_rounded_up(double length_ms) {
  return static_cast<double>(reelcalc::seconds_rounded_up(static_cast<std::int64_t>(length_ms)));
}

// What a list holds beyond its songs. The answer: the line that ended the
// list (0 when it ran to the end of the input), how many lines after it
// hold text and are no song sources (lines the list's reader never reads),
// the sources' status (0 none, 1 read and matching the songs, 2 not
// usable) with its message, then for each source its number, its path as
// the file system names it, its length in milliseconds (0: not told) and
// its album ("" where the block names none).
void rc_list_extras(const char* bytes, int size) {
  reelcalc::ListExtras extras = reelcalc::list_extras(std::string_view(bytes, size));
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(extras.end_line));
  out.u32(static_cast<std::uint32_t>(extras.unread_lines));
  out.u32(extras.sources_status == reelcalc::SourcesStatus::kNone ? 0
          : extras.sources_status == reelcalc::SourcesStatus::kOk ? 1
                                                                  : 2);
  out.bytes(extras.sources_error);
  out.u32(static_cast<std::uint32_t>(extras.sources.size()));
  for (const reelcalc::SongSource& source : extras.sources) {
    out.u32(static_cast<std::uint32_t>(source.number));
    out.bytes(source.kind == reelcalc::SongSource::Kind::kUrl ? std::string() : source.location);
    out.f64(static_cast<double>(source.length_ms));
    out.bytes(source.album);
  }
}

// What the page says on reading a list of `songs` songs from these bytes:
// the count of messages, then each one's mark (1: a problem) and text.
void rc_list_read_messages(const char* bytes, int size, double songs) {
  const std::vector<reelcalc::PageMessage> messages = reelcalc::list_read_messages(
      static_cast<std::int64_t>(songs), reelcalc::list_extras(std::string_view(bytes, size)));
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(messages.size()));
  for (const reelcalc::PageMessage& message : messages) {
    out.u32(message.problem ? 1 : 0);
    out.bytes(message.text);
  }
}

// The runs of songs of one album, from each song's album (led by its
// length): the count, then each run's first and last song number.
void rc_album_runs(const char* albums, int size) {
  std::vector<std::string> names;
  for (reelcalc::WireFields f(albums, size); f.more();) names.push_back(f.bytes());
  reelcalc::WireWriter& out = new_answer();
  const std::vector<reelcalc::SongRange> runs = reelcalc::album_runs(names);
  out.u32(static_cast<std::uint32_t>(runs.size()));
  for (const reelcalc::SongRange& run : runs) {
    out.u32(static_cast<std::uint32_t>(run.first));
    out.u32(static_cast<std::uint32_t>(run.last));
  }
}

// The song list text as reelcalc-list --sources writes it into the folder
// its songs' paths start from: the list, and when every song has a path,
// the empty line and the block of sources. `songs` holds for each song a
// number (1: required), its seconds, its title, its path ("" for none),
// its length in milliseconds (0: not known) and its album.
void rc_list_with_sources(double stop, double min_seconds, double max_seconds, const char* note,
                          int note_size, const char* songs, int songs_size) {
  reelcalc::Window window;
  window.min_seconds = static_cast<std::int64_t>(min_seconds);
  window.max_seconds = static_cast<std::int64_t>(max_seconds);
  window.note.assign(note, note_size);
  std::vector<reelcalc::PageSong> list;
  for (reelcalc::WireFields f(songs, songs_size); f.more();) {
    reelcalc::PageSong song;
    song.song.required = f.u32() != 0;
    song.song.seconds = static_cast<std::int64_t>(f.f64());
    song.song.title = f.bytes();
    song.path = f.bytes();
    song.length_ms = static_cast<std::int64_t>(f.f64());
    song.album = f.bytes();
    list.push_back(std::move(song));
  }
  new_answer().bytes(reelcalc::list_with_sources(static_cast<std::int64_t>(stop), window, list));
}

// The audio files among `paths` (each led by its length; relative to the
// chosen folder, '/' between names) in the order reelcalc-list lists a
// folder: in each folder its audio files in name order, then its
// subfolders in name order; hidden names and files of no audio kind are
// passed over. The answer: the count, then each path's index.
void rc_folder_order(const char* paths, int size) {
  std::vector<std::string> names;
  for (reelcalc::WireFields f(paths, size); f.more();) names.push_back(f.bytes());
  std::vector<std::size_t> order = reelcalc::folder_order(names);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(order.size()));
  for (std::size_t i : order) out.u32(static_cast<std::uint32_t>(i));
}

// The name a plan's playlist gives itself, as --playlists names the
// playlist of block `number`: "Combination 3", or with a side ('A' or 'B')
// "Combination 3, side A".
void rc_playlist_name(double number, int side) {
  new_answer().bytes(
      reelcalc::playlist_name(static_cast<std::int64_t>(number), static_cast<char>(side)));
}

namespace {

// The page's boxes of the tape and the question, as rc_page_question
// takes them.
reelcalc::PageQuestion read_boxes(reelcalc::WireFields& f) {
  reelcalc::PageQuestion question;
  question.kind = f.bytes();
  question.minutes = f.bytes();
  question.min_text = f.bytes();
  question.max_text = f.bytes();
  question.gap_text = f.bytes();
  question.stop_text = f.bytes();
  question.best_text = f.bytes();
  question.best = f.u32() != 0;
  return question;
}

}  // namespace

// The name --playlists=PREFIX gives the playlist file of block `number`,
// side 'A' or 'B', or 0 for a one-sided plan: "PREFIX-3-A.m3u8".
void rc_playlist_file_name(const char* prefix, int size, double number, int side) {
  new_answer().bytes(reelcalc::playlist_file_name(
      std::string_view(prefix, size), static_cast<std::int64_t>(number), static_cast<char>(side)));
}

// The name the page's saved list and report start with, from the list's
// name.
void rc_saved_files_stem(const char* name, int size) {
  new_answer().bytes(reelcalc::saved_files_stem(std::string_view(name, size)));
}

// Whether a folder's listing passes over a file or folder of this name
// (1), as reelcalc-list's does.
int rc_is_hidden_name(const char* name, int size) {
  return reelcalc::is_hidden_name(std::string_view(name, size)) ? 1 : 0;
}

// The most blocks of a report the page makes.
double rc_report_at_most() { return static_cast<double>(reelcalc::kReportAtMost); }

// The file a side is rendered into, named as reelcalc-render names the
// file beside its playlist: the playlist's name, the audio's extension
// (".wav", ".flac") in place of its own.
void rc_side_file_name(const char* prefix, int size, double number, int side, const char* extension,
                       int extension_size) {
  const std::string playlist = reelcalc::playlist_file_name(
      std::string_view(prefix, size), static_cast<std::int64_t>(number), static_cast<char>(side));
  new_answer().bytes(reelcalc::path_without_extension(playlist) +
                     std::string(extension, extension_size));
}

// What the page's boxes of the tape and the question ask (see
// read_page_question). `boxes` holds, each led by its length, the tape's
// kind, its minutes, the two limits, the pause, the stop count and the
// count of the best, then a number (1: the question asks for the best).
// The answer: the window's minimum and maximum as 64-bit floats, its note,
// the window's problem, whether each limit's box holds no time (two
// numbers), the pause in seconds and its mark, the stop count and the
// count of the best (-1 for none) as 64-bit floats, and the question's
// first problem.
void rc_page_question(const char* boxes, int size) {
  reelcalc::WireFields f(boxes, size);
  const reelcalc::PageAsk ask = reelcalc::read_page_question(read_boxes(f));
  reelcalc::WireWriter& out = new_answer();
  out.f64(static_cast<double>(ask.window.min_seconds));
  out.f64(static_cast<double>(ask.window.max_seconds));
  out.bytes(ask.window.note);
  out.bytes(ask.window_problem);
  out.u32(ask.min_bad ? 1 : 0);
  out.u32(ask.max_bad ? 1 : 0);
  out.f64(static_cast<double>(ask.gap));
  out.bytes(ask.gap_problem);
  out.f64(static_cast<double>(ask.stop));
  out.f64(static_cast<double>(ask.best));
  out.bytes(ask.problem);
}

// The command line the page plans with (see page_command_line): `run`
// holds the boxes as rc_page_question takes them, then numbers for the
// count alone, the short form, both sides and the list's order kept
// (1: yes), the number of albums kept together and each one's name, then
// for each song its album and the side it is pinned to ('A', 'B' or 0).
// The answer: the count of arguments, then each.
void rc_page_command_line(const char* run, int size) {
  reelcalc::WireFields f(run, size);
  reelcalc::PageRun page;
  page.boxes = read_boxes(f);
  page.count = f.u32() != 0;
  page.short_form = f.u32() != 0;
  page.sides = f.u32() != 0;
  page.in_order = f.u32() != 0;
  for (std::uint32_t n = f.u32(); n > 0; --n) page.kept_albums.push_back(f.bytes());
  while (f.more()) {
    reelcalc::PageRun::Song song;
    song.album = f.bytes();
    song.side = static_cast<char>(f.u32());
    page.songs.push_back(std::move(song));
  }
  const std::vector<std::string> args = reelcalc::page_command_line(page);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(args.size()));
  for (const std::string& arg : args) out.bytes(arg);
}

// A title typed into a song's box (see read_typed_title). The answer: a
// number (1: required), then the title.
void rc_typed_title(const char* text, int size) {
  const reelcalc::TypedTitle typed = reelcalc::read_typed_title(std::string_view(text, size));
  reelcalc::WireWriter& out = new_answer();
  out.u32(typed.required ? 1 : 0);
  out.bytes(typed.title);
}

// The mark beside a song's time box (see song_time_problem).
void rc_song_time_problem(const char* text, int size) {
  new_answer().bytes(reelcalc::song_time_problem(std::string_view(text, size)));
}

// Why the songs cannot be planned (see songs_problem).
void rc_songs_problem(double songs, double bad_time) {
  new_answer().bytes(reelcalc::songs_problem(static_cast<std::int64_t>(songs),
                                             static_cast<std::int64_t>(bad_time)));
}

// Why a plan's files are not handed out (see plan_files_refusal).
void rc_plan_files_refusal(double number) {
  new_answer().bytes(reelcalc::plan_files_refusal(static_cast<std::int64_t>(number)));
}

// Why a plan gives no playlist for a side (see plan_side_refusal).
void rc_plan_side_refusal(double number, int sides, const char* given, int size) {
  new_answer().bytes(reelcalc::plan_side_refusal(static_cast<std::int64_t>(number), sides,
                                                 std::string_view(given, size)));
}

// A song's length from what the page's tag reader tells (see
// length_from_tags). The answer: a number (1: found), then the seconds
// and the milliseconds as 64-bit floats.
void rc_length_from_tags(double samples, double rate, double duration) {
  const reelcalc::TagLength length = reelcalc::length_from_tags(
      static_cast<std::int64_t>(samples), static_cast<std::int64_t>(rate), duration);
  reelcalc::WireWriter& out = new_answer();
  out.u32(length.found ? 1 : 0);
  out.f64(static_cast<double>(length.seconds));
  out.f64(static_cast<double>(length.length_ms));
}
