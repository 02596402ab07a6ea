/*
 * Builds the console texts of reelcalc, reelcalc-list and reelcalc-render as strings and leaves
 * printing them to the caller. Fixed texts are literals; texts with names or reasons in them go
 * through joined, and numbers through append_decimal or, for playing times, minutes_text. The
 * functions share no state and may be called in any order; list_read_notices is the one that puts
 * several notices in sequence. The failure messages carry neither prefix nor line end, since
 * error_line adds both.
 */
#include "text/notices.h"

#include <cstdint>
#include <initializer_list>

#include "core/subset.h"
#include "text/decimal.h"

namespace reelcalc {
namespace {

// Copies the bytes of every part in turn, so the views need to last only until the call returns.
// An empty part adds nothing: with an empty reason, a message simply ends after its last ": ".
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace

// The text has no line end after its last line, and help_text counts on that. The view points at a
// literal, so it stays valid for the whole run.
std::string_view usage_text() {
  // "sytnax" is the DOS program's spelling, kept on purpose.
  return "\nThe correct sytnax for this program is:\n"
         "\nreelcalc input_filename [/s] [/o=output_filename]";
}

std::string help_text() {
  std::string text(usage_text());
  // The first line end closes the last line of the usage, the second leaves an empty line before
  // the options. The limits 3600 and 99 are plain text here, while parse_options checks them on
  // its own, so a changed limit has to be changed in both places.
  text +=
      "\n\n"
      "The options follow the song list, in any order:\n"
      "  /s                  the short form: song numbers instead of titles\n"
      "  /o=output_filename  write the report to that file\n"
      "  --best=N            only the N combinations that fill the tape best\n"
      "  --count             only how many combinations lie in the window\n"
      "  --gap=S             S seconds of pause between two songs (0 to 3600)\n"
      "  --sides             plan both sides of the tape at once\n"
      "  --playlists=PREFIX  with --best=N up to 99: PREFIX-k.m3u8 for block k\n"
      "  --in-order          with --sides: every song of side A before side B's\n"
      "  --together=RANGES   keep each range of songs (1-9,10-14) on one side\n"
      "  --albums            keep each album the song sources name on one side\n"
      "  --side-a=LIST       put these songs (1,14 or 3-5) on side A\n"
      "  --side-b=LIST       with --sides: put these songs on side B\n"
      "  -                   as input_filename: read the list from standard input\n"
      "  --help, -h, /?      show this help; --version shows the version\n"
      "\n"
      "Exit status:\n"
      "  0  the report was written in full (or the help or the version)\n"
      "  1  a failure: no list, a bad option, a refused or failed write\n";
  return text;
}

std::string version_text(std::string_view version) { return joined({"reelcalc ", version, "\n"}); }

std::string missing_input_notice(std::string_view name) {
  return joined({"Could not find the input file: ", name, "\n"});
}

std::string summary_notice(const SongList& list, std::string_view input_file) {
  std::string text = "\nThere are ";
  // The value all_songs_subset gives for the number of songs is printed as the count itself, so a
  // change in how it represents a subset would change this sentence too.
  append_decimal(text, all_songs_subset(list.number_of_songs));
  text += " possible permutations of the ";
  // The braces widen the number to 64 bits and would not compile for a type whose values might not
  // fit.
  append_decimal(text, std::int64_t{list.number_of_songs});
  text += " songs within '";
  text += input_file;
  text += "'.\n";
  return text;
}

std::string list_read_notices(const SongList& list, std::string_view input_file,
                              const Options& options) {
  // Each notice ends with its own line end, so they can be appended in the order shown without
  // separators.
  std::string text = summary_notice(list, input_file);
  // A stop count of 0 means that every combination is wanted, so there is no stop to announce.
  if (list.stop_after_combo != 0) text += stop_notice(list);
  // The number is passed on as text, not taken from request.best, because parse_options caps that
  // value at the int64_t maximum. A larger number is thus still shown as it was typed, without its
  // leading zeros. A run that only counts gets no notice here.
  if (options.request.question == SearchRequest::Question::kBest) {
    text += best_notice(options.best_text);
  }
  return text;
}

std::string stop_notice(const SongList& list) {
  std::string text = "REELCALC will stop after ";
  append_decimal(text, list.stop_after_combo);
  text += " combinations are found.\n";  // "1 combinations" too: the DOS text, kept
  return text;
}

std::string best_notice(std::string_view best_text) {
  return joined(
      {"REELCALC will report the ", best_text, " combinations that fill the tape best.\n"});
}

std::string star_notice(std::string_view input_file) {
  // "inputfile" in one word is the DOS text, kept.
  return joined({"The inputfile '", input_file, "' has at least one song marked with a '*'.\n"});
}

std::string report_file_notice(std::string_view output_file) {
  return joined({"\nWriting valid combinations to the file: ", output_file, "\n"});
}

std::string error_line(std::string_view message) { return joined({"reelcalc: ", message, "\n"}); }

// Kept as a function of its own so that list_read_failure and a direct caller give the same words.
// The 64 MiB is plain text, so it has to follow the limit that is enforced when the list is read.
std::string input_too_large_message(std::string_view input_file) {
  return joined({"refusing the input file ", input_file, ": a song list holds at most 64 MiB"});
}

std::string list_read_failure(ReadStatus status, std::string_view input_file,
                              std::string_view reason) {
  // Without a default case, compilers can warn when a new ReadStatus value is not handled here.
  // The reason matters for kReadError alone; the other cases ignore it.
  switch (status) {
    case ReadStatus::kTooManySongs:
      return std::string(kTooManySongs);
    case ReadStatus::kReadError:
      return joined({"cannot read the input file ", input_file, ": ", reason});
    case ReadStatus::kTooLarge:
      return input_too_large_message(input_file);
    // A list that was read has no failure to tell, so it leaves the switch for the empty string
    // below. That return also covers a value outside the named ones, which would otherwise run off
    // the end of the function.
    case ReadStatus::kOk:
      break;
  }
  return std::string();
}

std::string overwrite_input_message(std::string_view report_name) {
  return joined({"refusing to overwrite the input file: ", report_name});
}

std::string console_file_message(std::string_view report_name) {
  return joined(
      {"refusing to write the report into the file that takes the console: ", report_name});
}

std::string cannot_create_report_message(std::string_view report_name, std::string_view reason) {
  return joined({"cannot create the report file ", report_name, ": ", reason});
}

std::string cannot_write_report_message(std::string_view report_name, std::string_view reason) {
  return joined({"cannot write the report file ", report_name, ": ", reason});
}

std::string unreadable_sources_message(std::string_view error) {
  return joined({"cannot read the song sources after the list: ", error});
}

// The second argument is a whole phrase with its article, as it is placed right after "over":
// "tape-1.m3u8" and "the song list" give "refusing to write the playlist tape-1.m3u8 over the song
// list".
std::string playlist_overwrite_message(std::string_view playlist, std::string_view what) {
  return joined({"refusing to write the playlist ", playlist, " over ", what});
}

std::string cannot_create_playlist_message(std::string_view playlist, std::string_view reason) {
  return joined({"cannot create the playlist ", playlist, ": ", reason});
}

std::string cannot_write_playlist_message(std::string_view playlist, std::string_view reason) {
  return joined({"cannot write the playlist ", playlist, ": ", reason});
}

}  // namespace reelcalc

namespace reelcalc {

// Unlike the notices above, this one has no line end, so the caller has to supply it.
std::string listed_once_notice(std::string_view path, std::string_view first) {
  return joined({path, ": the same file as ", first, ", listed once"});
}

std::string unmatched_require_message(std::string_view text) {
  return joined({"--require=", text, " matches no song"});
}

namespace {

// M:SS of `seconds`, then .mmm of `ms` (0 to 999) where it is given.
std::string minutes_text(std::int64_t seconds, int ms = -1) {
  // Minutes are not split into hours, so 3725 seconds give "62:05". The sign is written first and
  // the digits then come from the magnitude: -75 gives "-1:15".
  std::string text;
  if (seconds < 0) text += '-';
  // The negation is done on the unsigned value, where it is defined for every input. Negating the
  // lowest int64_t as a signed number would overflow.
  const std::uint64_t magnitude =
      seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
  // After the division by 60 the number is small enough for int64_t, even for the largest
  // magnitude.
  append_decimal(text, static_cast<std::int64_t>(magnitude / 60));
  text += ':';
  // The operators run from left to right: for 75, 75 % 60 is 15 and 15 / 10 gives the tens digit
  // 1.
  text += static_cast<char>('0' + magnitude % 60 / 10);
  // Since 60 is a multiple of 10, the last digit of the seconds is that of the whole number, and
  // no % 60 is needed.
  text += static_cast<char>('0' + magnitude % 10);
  // The default of -1 means no fraction, while 0 is a real value and prints ".000".
  if (ms >= 0) {
    text += '.';
    // Always three digits, so 45 becomes ".045" and not ".45". A value of 1000 or more would push
    // this first character past '9'.
    text += static_cast<char>('0' + ms / 100);
    text += static_cast<char>('0' + ms / 10 % 10);
    text += static_cast<char>('0' + ms % 10);
  }
  return text;
}

}  // namespace

std::string playlist_link_message(std::string_view playlist) {
  return joined({"refusing to write the playlist ", playlist, " through a symbolic link"});
}

std::string song_shorter_than_audio_message(int song, std::string_view title, TimeValue seconds,
                                            std::int64_t length_ms) {
  // The number is written to a string that lives until joined has copied it, because joined takes
  // views only.
  std::string number;
  append_decimal(number, static_cast<std::int64_t>(song));
  // The listed time is in whole seconds, the audio's in milliseconds, and the fraction shows
  // differences below a second: 245300 splits into 245 and 300 and reads "4:05.300", against a
  // listed "4:05". length_ms should not be negative, since its remainder would then be negative
  // too and the fraction would be dropped.
  return joined({"song ", number, " of the list (", title, ") is listed as ", minutes_text(seconds),
                 ", shorter than its audio, which plays ",
                 minutes_text(length_ms / 1000, static_cast<int>(length_ms % 1000))});
}

std::string missing_audio_message(std::string_view path, int song, std::string_view title,
                                  std::string_view reason) {
  std::string number;
  append_decimal(number, static_cast<std::int64_t>(song));
  return joined(
      {"cannot read the audio file ", path, " of song ", number, " (", title, "): ", reason});
}

// Ends with a line end, so list_help_text and list_usage_hint can put their text straight after
// it.
std::string_view list_usage_line() { return "Usage: reelcalc-list [OPTION]... INPUT...\n"; }

std::string list_help_text() {
  // The view is turned into a string first because a string_view cannot be joined to a literal
  // with +.
  return std::string(list_usage_line()) +
         "Writes a song list for reelcalc from audio files, folders, M3U playlists\n"
         "and CUE sheets, with the songs' titles and playing times from their tags.\n"
         "\n"
         "  --stop=N          the stop count of the list (default 0: every combination)\n"
         "  --tape=NAME       the window of one side of a tape: C46, C60, C90, C100,\n"
         "                    C110, C120, or C and its minutes (default C90)\n"
         "  --min=TIME        the shortest total (minutes:seconds), instead of the tape's\n"
         "  --max=TIME        the longest total, instead of the tape's\n"
         "  --require=TEXT    mark each song whose title or file path holds TEXT (any\n"
         "                    case) as required; may be given more than once\n"
         "  -o FILE, --output=FILE\n"
         "                    write the list to FILE instead of standard output\n"
         "  --no-sources      leave out the song sources, which follow the list: where\n"
         "                    each song came from and how long it plays, so that\n"
         "                    reelcalc --playlists can name the songs' files\n"
         "  --sources         write the song sources (the default)\n"
         "  --help            show this help and exit\n"
         "  --version         show the version and exit\n";
}

std::string list_usage_hint() {
  return std::string(list_usage_line()) + "Try 'reelcalc-list --help' for more.\n";
}

std::string list_version_text(std::string_view version) {
  return joined({"reelcalc-list ", version, "\n"});
}

// One literal, copied into a new string on each call. The defaults it names are plain text, so
// they have to be kept in step with the values the renderer uses.
std::string render_help_text() {
  return "Usage: reelcalc-render [OPTION]... PLAYLIST.m3u8...\n"
         "Records each side in one go: renders each side playlist that reelcalc --playlists\n"
         "wrote into one audio file beside it (tape-1-A.m3u8 gives tape-1-A.flac), with\n"
         "the planned pauses as digital silence and a cue sheet of its track marks\n"
         "(tape-1-A.cue).\n"
         "\n"
         "  -o FILE, --output=FILE\n"
         "                   the audio file of the one playlist given; .flac or .wav\n"
         "  -o FOLDER/       every side's FLAC file into FOLDER, under its own name\n"
         "  --rate=HZ        samples a second (default 44100)\n"
         "  --bits=BITS      bits a sample, 16 or 24 (default 16)\n"
         "  --lead-in=S      seconds of silence before the first song (default 0)\n"
         "  --loudness=LUFS  match each song's loudness to LUFS (such as -16), its\n"
         "                   true peak kept below -1 dBTP\n"
         "  --peak=DBFS      one gain for the whole side, its highest true peak at DBFS\n"
         "                   (such as -1), after --loudness where both are given\n"
         "  --tone=S         seconds of a level tone before the lead-in (default none)\n"
         "  --tone-hz=HZ     the tone's frequency (default 1000)\n"
         "  --tone-level=DBFS\n"
         "                   the tone's peak level (default -18)\n"
         "  --lead-out=S     seconds of silence after the last song (default 0)\n"
         "  --help           show this help and stop\n"
         "  --version        show the version and stop\n"
         "\n"
         "A side that would run past its window, a song that cannot be read, or a\n"
         "failed write leaves no file behind; the status is then 1.\n";
}

}  // namespace reelcalc
