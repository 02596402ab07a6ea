// The functions the page's worker calls in the WebAssembly module (see
// door.h). Bytes go in and out through the module's memory: the caller
// writes its arguments into buffers it allocated there, and reads each
// answer (wire.h) from the buffer rc_answer() points at, which stays valid
// until the next call.
#include "web/door.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "text/audio_reasons.h"
#include "text/name_order.h"
#include "text/notices.h"
#include "text/options.h"
#include "text/side_playlist_writer.h"
#include "text/song_list_reader.h"
#include "text/song_list_writer.h"
#include "text/song_sources.h"
#include "web/plan_blocks.h"
#include "web/web_run.h"
#include "web/wire.h"

namespace {

using reelcalc::new_answer;

// The arguments: a record of strings.
std::vector<std::string> args_from_wire(const char* args, int size) {
  std::vector<std::string> out;
  for (reelcalc::WireFields f(args, size); f.more();) out.push_back(f.bytes());
  return out;
}

reelcalc::ReadStatus read_list(const char* bytes, int size, reelcalc::SongList& list) {
  std::istringstream in(std::string(bytes, size));
  return reelcalc::read_song_list(in, list);
}

reelcalc::WebRunResult* last_run = nullptr;

}  // namespace

#ifdef __EMSCRIPTEN__
// Hands a batch of blocks to the worker, which posts it to the page at once.
EM_JS(int, post_blocks, (const double* data, int count),
      { return Module.onBlocks(HEAPF64.subarray(data >> 3, (data >> 3) + count)) ? 1 : 0; });
static double now_ms() { return emscripten_get_now(); }
#else
static RcBlockSink block_sink = nullptr;
void rc_set_block_sink(RcBlockSink sink) { block_sink = sink; }
static int post_blocks(const double* data, int count) {
  return block_sink && block_sink(data, count) ? 1 : 0;
}
static double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
#endif

namespace reelcalc {
namespace {
WireWriter answer;
}  // namespace
WireWriter& new_answer() {
  answer.clear();
  return answer;
}
const std::string& last_answer() { return answer.data(); }
}  // namespace reelcalc

const char* rc_answer() { return reelcalc::last_answer().data(); }
int rc_answer_size() { return static_cast<int>(reelcalc::last_answer().size()); }

// reelcalc NAME ARGS... in a folder holding only NAME with the list's bytes,
// `args` a record of strings. The answer is the status; the bytes are read
// piece by piece with rc_run_pieces and rc_run_piece (part 0 standard
// output, 1 standard error, 2 the report), until rc_run_done lets them go.
void rc_run(const char* name, int name_size, const char* list, int list_size, const char* args,
            int args_size) {
  delete last_run;
  last_run = new reelcalc::WebRunResult;
  reelcalc::run_in_folder(std::string(name, name_size), std::string(list, list_size),
                          args_from_wire(args, args_size), *last_run);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(last_run->status));
}

namespace {
const std::string* run_piece(int part, int i) {
  if (!last_run) return nullptr;
  if (part == 1) return i == 0 ? &last_run->standard_error : nullptr;
  const auto& pieces = part == 0 ? last_run->standard_output.pieces() : last_run->report.pieces();
  return i >= 0 && i < static_cast<int>(pieces.size()) ? &pieces[i] : nullptr;
}
}  // namespace

int rc_run_pieces(int part) {
  if (!last_run) return 0;
  if (part == 1) return 1;
  return static_cast<int>(
      (part == 0 ? last_run->standard_output : last_run->report).pieces().size());
}
const char* rc_run_piece(int part, int i) {
  const std::string* piece = run_piece(part, i);
  return piece ? piece->data() : nullptr;
}
int rc_run_piece_size(int part, int i) {
  const std::string* piece = run_piece(part, i);
  return piece ? static_cast<int>(piece->size()) : 0;
}
void rc_run_done() {
  delete last_run;
  last_run = nullptr;
}

// The song list as the program reads it: the read status (0 read, 1 too
// many songs, 2 unreadable, 3 too large), the stop count, both limits as
// shown and in seconds, then each song's title line (without its line end)
// and time.
void rc_read_list(const char* bytes, int size) {
  reelcalc::SongList list;
  reelcalc::ReadStatus status = read_list(bytes, size, list);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(status));
  out.f64(static_cast<double>(list.stop_after_combo));
  out.bytes(list.Min_Time);
  out.bytes(list.Max_Time);
  out.f64(static_cast<double>(list.MinTime));
  out.f64(static_cast<double>(list.MaxTime));
  out.u32(static_cast<std::uint32_t>(list.number_of_songs));
  for (int k = 1; k <= list.number_of_songs; ++k) {
    std::string title = list.All_Songs[k].Title;
    if (!title.empty() && title.back() == '\n') title.pop_back();
    out.bytes(title);
    out.f64(static_cast<double>(list.All_Songs[k].SecondsDuration));
  }
}

// The blocks the report of the list and the options would hold, handed to
// Module.onBlocks in batches: the first at once, then one every
// `interval_ms`; onBlocks returns false to stop. `args` are the options, a
// record of strings. The answer: a status (0
// done, 1 the list or the options refused, with the message), the count's
// digits for --count, and the message.
void rc_plan(const char* list_bytes, int list_size, const char* args, int args_size,
             double interval_ms) {
  new_answer();
  reelcalc::Options options;
  std::string error;
  reelcalc::SongList list;
  std::string count;
  // A refused option leaves its message in `error`.
  if (!reelcalc::parse_options(args_from_wire(args, args_size), options, error)) {
    if (error.empty()) error = "bad options";
  } else if (reelcalc::ReadStatus status = read_list(list_bytes, list_size, list);
             status != reelcalc::ReadStatus::kOk) {
    // The list's bytes come as standard input's would: named "-".
    error = reelcalc::list_read_failure(status, "-", "the bytes could not be read");
  } else if (options.request.sides && !reelcalc::all_times_non_negative(list)) {
    error = std::string(reelcalc::kSidesNeedNoNegativeTimes);
  } else {
    double last = now_ms();
    bool first = true;
    reelcalc::BlockFeed feed;
    feed.take = [](const reelcalc::BlockBatch& batch) {
      return post_blocks(batch.data(), static_cast<int>(batch.size())) != 0;
    };
    feed.due = [&](std::int64_t blocks) {
      // The clock is asked only now and then: a block takes far less.
      if (!first && blocks % 256 != 0) return false;
      double now = now_ms();
      if (!first && now - last < interval_ms) return false;
      first = false;
      last = now;
      return true;
    };
    count = reelcalc::plan_blocks(list, options.request, feed);
  }
  reelcalc::WireWriter& out = new_answer();
  out.u32(error.empty() ? 0 : 1);
  out.bytes(count);
  out.bytes(error);
}

// A song's title line by reelcalc-list's rules, from its tags and its
// file's path.
void rc_song_title(const char* artist, int artist_size, const char* title, int title_size,
                   const char* path, int path_size) {
  new_answer().bytes(reelcalc::song_title(std::string_view(artist, artist_size),
                                          std::string_view(title, title_size),
                                          reelcalc::file_stem(std::string_view(path, path_size))));
}

// A song's album as reelcalc-list records it, from its album tag and its
// path from the folder that holds the chosen one (its first name the
// chosen folder's).
void rc_song_album(const char* tag, int tag_size, const char* path, int path_size) {
  new_answer().bytes(reelcalc::album_or_folder(std::string_view(tag, tag_size),
                                               std::string_view(path, path_size)));
}

// The window of one side of the tape named (say "C90"): a status (1 for a
// name that is no tape), both limits in seconds and the note.
void rc_tape_window(const char* name, int name_size) {
  reelcalc::Window window;
  bool known = reelcalc::tape_window(std::string_view(name, name_size), &window);
  reelcalc::WireWriter& out = new_answer();
  out.u32(known ? 0 : 1);
  out.f64(static_cast<double>(window.min_seconds));
  out.f64(static_cast<double>(window.max_seconds));
  out.bytes(window.note);
}

// The song list text reelcalc-list writes. `songs` holds for each song a
// number (1: required), its seconds and its title; `note` follows the
// upper limit.
void rc_list_text(double stop, double min_seconds, double max_seconds, const char* note,
                  int note_size, const char* songs, int songs_size) {
  reelcalc::Window window;
  window.min_seconds = reelcalc::whole_number(min_seconds);
  window.max_seconds = reelcalc::whole_number(max_seconds);
  window.note.assign(note, note_size);
  std::vector<reelcalc::ListSong> list;
  for (reelcalc::WireFields f(songs, songs_size); f.more();) {
    reelcalc::ListSong song;
    song.required = f.u32() != 0;
    song.seconds = f.i64();
    song.title = f.bytes();
    list.push_back(std::move(song));
  }
  new_answer().bytes(reelcalc::song_list_text(reelcalc::whole_number(stop), window, list));
}

// The M3U8 playlist of one side of a plan, as --playlists writes it. `name`
// is the playlist's ("Combination 1, side A"); `songs` holds for each song
// its seconds as a 64-bit float, then its title and its file's path from the
// chosen folder, each led by its length as 32 bits, then its recorded length
// in milliseconds as a 64-bit float (0: none). A song with no path (one
// typed in) is named by its title.
void rc_side_playlist(const char* name, int name_size, double gap, double max_seconds,
                      const char* songs, int songs_size) {
  reelcalc::SidePlaylist side;
  side.name.assign(name, name_size);
  side.gap = reelcalc::whole_number(gap);
  side.MaxTime = reelcalc::whole_number(max_seconds);
  for (reelcalc::WireFields f(songs, songs_size); f.more();) {
    reelcalc::PlaylistSong song;
    song.seconds = f.i64();
    song.title = f.bytes();
    const std::string path = f.bytes();
    song.length_ms = f.i64();
    song.location = reelcalc::relative_playlist_location(path.empty() ? song.title : path);
    side.songs.push_back(std::move(song));
  }
  new_answer().bytes(reelcalc::side_playlist_text(side));
}

// The program's message for a list with more than 99 songs.
void rc_too_many_songs_message() { new_answer().bytes(std::string(reelcalc::kTooManySongs)); }

// The program's message for a list past the size a list may have, `name`
// the list's.
void rc_too_large_message(const char* name, int name_size) {
  new_answer().bytes(reelcalc::input_too_large_message(std::string_view(name, name_size)));
}

// reelcalc-list's reason for an audio file that is no audio.
void rc_not_audio_message() { new_answer().bytes(std::string(reelcalc::kNotReadableAsAudio)); }

// reelcalc-list's reason for an audio file that gives no playing time.
void rc_no_playing_time_message() { new_answer().bytes(std::string(reelcalc::kNoPlayingTime)); }

// Whether a comes before b in a folder's listing, as reelcalc-list lists
// a folder.
int rc_name_before(const char* a, int a_size, const char* b, int b_size) {
  return reelcalc::name_before(std::string_view(a, a_size), std::string_view(b, b_size)) ? 1 : 0;
}
