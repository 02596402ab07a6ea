// The program's rules the page applies as a person edits and exports:
// a time typed into a box, the audio files of a folder in reelcalc-list's
// order, what a list holds beyond its songs, the list the page saves with
// its song sources, what the boxes of the tape and the question ask and
// the command line they make, the length of a file the tag reader times,
// and the page's words for what cannot be planned or handed out.
// web_rules.cc hands them to the page's script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/time_value.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"

namespace reelcalc {

// A time typed into one of the page's boxes: minutes and seconds as the
// song list reads them ("3:45", "3.45", "4:5" is 4:50, ":45", a sign
// allowed), or a whole number of seconds ("225"), blanks around it
// allowed. A list line that is no time reads as 0:00; the page marks it
// instead.
struct TypedTime {
  enum class Status { kTime, kNotATime, kEmpty };
  Status status = Status::kEmpty;
  TimeValue seconds = 0;
};
TypedTime read_typed_time(std::string_view text);

// The pause between songs typed into its box: whole seconds, as --gap
// takes them ("4"), or minutes and seconds with a colon ("0:04"), from 0
// to 3600 seconds, blanks around it allowed. The list's other form of a
// time ("3.45" for 3:45) is no pause: "1.5" would read as 1:50 where it
// meant a second and a half, which --gap refuses too.
TypedTime read_typed_pause(std::string_view text);
constexpr TimeValue kLongestPause = 3600;

// Whether the name ends in the extension of a kind of audio file the page
// reads (any case): the kinds the tag library of reelcalc-list knows.
bool has_page_audio_extension(std::string_view name);

// The indices of the audio files among `paths` (relative to the chosen
// folder, '/' between names) in the order reelcalc-list lists a folder:
// in each folder its audio files in name order, then its subfolders in
// name order; hidden names and files of no audio kind are passed over.
std::vector<std::size_t> folder_order(const std::vector<std::string>& paths);

// What a list holds beyond its songs.
struct ListExtras {
  // The line that ended the list (from 1), 0 when it ran to the end.
  std::int64_t end_line = 0;
  // Lines after it that hold text and are no song sources: never read.
  std::int64_t unread_lines = 0;
  // kOk for sources that name songs of the list each by its number and
  // title, in order; a song they do not name has no file (one typed in).
  SourcesStatus sources_status = SourcesStatus::kNone;
  std::string sources_error;
  std::vector<SongSource> sources;  // empty unless kOk
};
ListExtras list_extras(std::string_view input);

// A message the page shows beside its table; a problem is marked so.
struct PageMessage {
  std::string text;
  bool problem = false;
};

// What the page says on reading a list of `songs` songs that holds
// `extras`: how many songs it read, the lines past its end left unread,
// and what became of its song sources.
std::vector<PageMessage> list_read_messages(std::int64_t songs, const ListExtras& extras);

// The name the page's saved files (the list, the report) start with: the
// list's name without its extension, "songs" where that leaves nothing.
std::string saved_files_stem(std::string_view list_name);

// The most blocks of a report the page makes and holds as text.
constexpr std::int64_t kReportAtMost = 200000;

// A song of the page's table, with where it came from.
struct PageSong {
  ListSong song;
  std::string path;  // relative to the chosen folder; "" for a song typed in
  std::int64_t length_ms = 0;
  std::string album;  // its album as reelcalc-list records it
};

// The song list the page saves into the chosen folder: the list, and when
// a song has a path, the empty line and the song sources (with their
// albums) of every song that has one, as reelcalc-list --sources writes them. A song typed in
// has no line there: reelcalc --playlists refuses the list by its name,
// and the page reading it back links every other song to its file again.
std::string list_with_sources(std::int64_t stop, const Window& window,
                              const std::vector<PageSong>& songs);

// The tape and the question as the page's boxes hold them, as typed.
struct PageQuestion {
  std::string kind;                // a tape by name ("C90"), "minutes" or "limits"
  std::string minutes;             // with "minutes": the tape's length in minutes
  std::string min_text, max_text;  // with "limits": the shortest and longest side
  std::string gap_text, stop_text, best_text;
  bool best = false;  // the question asks for the best plans
};

// What the boxes ask, read by the program's rules, each problem in the
// page's words ("" where there is none).
struct PageAsk {
  Window window;
  std::string window_problem;             // set where the boxes give no window
  bool min_bad = false, max_bad = false;  // with "limits": a box that holds no time
  TimeValue gap = 0;
  std::string gap_problem;  // the mark beside a pause that is no pause
  // The counts, each -1 where its box holds none. The page hands numbers
  // to the module as doubles: a count stays below 2^53 (the stop count)
  // or 10^15 (the best plans), where each is whole and exact.
  std::int64_t stop = -1;
  std::int64_t best = -1;
  std::string problem;  // the first problem that keeps the question from being asked
};
PageAsk read_page_question(const PageQuestion& question);

// A title typed into a song's box, as the list's line takes it: a line end
// would end the line, so it is a blank; leading '*'s are the mark of a
// required song (as a list's leading '*' is), never part of the title; an
// empty title is "Untitled".
struct TypedTitle {
  std::string title;
  bool required = false;  // the text started with '*'
};
TypedTitle read_typed_title(std::string_view text);

// The mark beside a song's time box that holds no time; "" for a time.
std::string song_time_problem(std::string_view text);

// Why the songs cannot be planned: none, or song `bad_time` (from 1; 0
// for none) holding no time; "" where they can.
std::string songs_problem(std::int64_t songs, std::int64_t bad_time);

// Why the files of a plan are not handed out: no plan chosen (`number`
// 0), or plan `number` made before the songs or the question changed.
std::string plan_files_refusal(std::int64_t number);

// What the page plans with, as its boxes and the song table set it.
struct PageRun {
  PageQuestion boxes;                    // the pause and the count of the best, as typed
  bool count = false;                    // the question asks for the count alone
  bool short_form = false;               // the report's short form
  bool sides = false;                    // both sides
  bool in_order = false;                 // with both sides: the list's order kept across the tape
  std::vector<std::string> kept_albums;  // the albums kept together, by name
  struct Song {
    std::string album;  // "" for none
    char side = 0;      // 'A' or 'B' where it is pinned, else 0
  };
  std::vector<Song> songs;  // in the table's order
};

// The command line after the list's name that asks the program for it:
// "/s", "--best=N" or "--count", "--gap=S", "--sides", "--in-order", then
// "--together=" with the runs of each album kept together ("1-4,7-9"; an
// album of one song needs none), "--side-a=" and "--side-b=" with the
// songs pinned there ("1,5"). A count of the best or a pause that is none
// is written as typed, for the program to refuse in its own words.
std::vector<std::string> page_command_line(const PageRun& run);

// Why plan `number` of `sides` sides (1 or 2) gives no playlist for the
// side `given` as the hooks were asked it: they number a plan's sides
// from 0.
std::string plan_side_refusal(std::int64_t number, int sides, std::string_view given);

// A song's length from what the page's tag reader tells of a file of a
// kind the module's readers leave to it (AudioKind::kOther): its sample
// count at its rate where it gives both, else its duration in seconds,
// taken to the microsecond and rounded up to the millisecond; not found
// where it tells neither (or a count past any song's).
struct TagLength {
  bool found = false;
  std::int64_t seconds = 0;  // as the list gives it: rounded up
  std::int64_t length_ms = 0;
};
TagLength length_from_tags(std::int64_t samples, std::int64_t rate, double duration);

}  // namespace reelcalc
