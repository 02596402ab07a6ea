// The door the page's script calls, natively: each function's answer read
// field by field as module_bytes.js reads it, to its last byte, beside the
// rule the answer comes from; the records the page writes read back as
// written; hostile records answered in the same framing.
#include "web/door.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/three_songs.h"
#include "text/audio_reasons.h"
#include "text/name_order.h"
#include "text/notices.h"
#include "text/song_list_writer.h"
#include "web/page_rules.h"
#include "web/wire.h"

namespace reelcalc {
namespace {

// The answer of the last call, read as the page reads it.
class Answer {
 public:
  // Copies the answer out by its size, not to a terminating zero, since the wire bytes may
  // themselves hold zeros; the copy also keeps these fields readable after a later door call has
  // set a new answer.
  Answer() : bytes_(rc_answer(), static_cast<std::size_t>(rc_answer_size())), in_(bytes_) {}
  WireFields& operator*() { return in_; }
  WireFields* operator->() { return &in_; }

 private:
  // Must stay declared above in_: members are built in declaration order, and in_ is built from
  // these bytes.
  std::string bytes_;
  WireFields in_;
};

// A text answer: one string and nothing after it.
std::string text_answer() {
  // Reads whatever the last door call answered, so the call under test must come directly before
  // this one.
  Answer a;
  std::string text = a->bytes();
  EXPECT_FALSE(a->more()) << "bytes after the text";
  return text;
}

// The door takes lengths as int; this narrows the size in one place.
int size_of(const std::string& s) { return static_cast<int>(s.size()); }

TEST(Door, EveryTextIsAnAnswerOfOneString) {
  const struct {
    const char* what;
    // Kept as a callable and not run while the table is built: rc_answer gives the last call's
    // answer, so each call has to be followed by its own read.
    std::function<void()> call;
    // What the rule gives, as a literal or from the rule's own function. For instance 245 seconds
    // is 4 * 60 + 5, "4:05", and 44100 * 62.345 samples at 44100 Hz is 62.345 seconds, "1:02.345".
    std::string text;
  } cases[] = {
      {"a total", [] { rc_time_text(245); }, "4:05"},
      {"a negative total", [] { rc_time_text(-90); }, "-1:30"},
      {"a side's playlist name", [] { rc_playlist_name(3, 'A'); }, "Combination 3, side A"},
      {"a plan's playlist name", [] { rc_playlist_name(12, 0); }, "Combination 12"},
      {"too many songs", [] { rc_too_many_songs_message(); }, std::string(kTooManySongs)},
      {"no audio", [] { rc_not_audio_message(); }, std::string(kNotReadableAsAudio)},
      {"no playing time", [] { rc_no_playing_time_message(); }, std::string(kNoPlayingTime)},
      {"a list too large",
       [] {
         // This string is gone when the lambda returns, before the answer is read, so the answer
         // has to hold its own copy of the name.
         const std::string name = "big list.txt";
         rc_too_large_message(name.data(), size_of(name));
       },
       input_too_large_message("big list.txt")},
      {"a song's title",
       [] {
         // The door takes the path as the page has it, while the rule it is compared with takes
         // "01 x": the folder and the extension come off on the door's side.
         const std::string artist = "Nina", title = "Sinnerman", path = "A/01 x.flac";
         rc_song_title(artist.data(), size_of(artist), title.data(), size_of(title), path.data(),
                       size_of(path));
       },
       song_title("Nina", "Sinnerman", "01 x")},
      {"a side's length", [] { rc_sample_time_text(44100 * 62.345, 44100); }, "1:02.345"},
      {"a song decoded whole", [] { rc_song_damage(8000, 8000, 8000, 1); }, ""},
  };
  for (const auto& c : cases) {
    c.call();
    EXPECT_EQ(text_answer(), c.text) << c.what;
  }
}

TEST(Door, TheListAsTheProgramReadsIt) {
  const std::string list = reelcalc_test::kThreeSongs;
  rc_read_list(list.data(), size_of(list));
  Answer a;
  // Status 0 means the list was read; the fields after it follow in a fixed order, with no names
  // or tags to find them by.
  EXPECT_EQ(a->u32(), 0u);
  EXPECT_EQ(a->f64(), 0);
  EXPECT_EQ(a->bytes(), "6:00");
  EXPECT_EQ(a->bytes(), "7:00");
  // The two limits again, now as seconds: 6 * 60 and 7 * 60. The texts before them are the same
  // limits as a person reads them.
  EXPECT_EQ(a->f64(), 360);
  EXPECT_EQ(a->f64(), 420);
  // Stops the test on a wrong count, because the loop below would then read the remaining fields
  // out of step.
  ASSERT_EQ(a->u32(), 3u);
  // The star of a required song stays in the title here; no separate flag is answered for it.
  const std::vector<std::pair<std::string, double>> songs = {
      {"Morning", 160}, {"Night Train", 195}, {"*Blue Moon", 210}};
  for (const auto& [title, seconds] : songs) {
    EXPECT_EQ(a->bytes(), title);
    EXPECT_EQ(a->f64(), seconds);
  }
  EXPECT_FALSE(a->more());

  std::string too_many = "0\n6:00\n7:00\n";
  // A hundred songs, one more than the 99 that rc_most_songs answers, so the list is refused with
  // status 1.
  for (int i = 0; i < 100; ++i) too_many += "Song\n1:00\n";
  rc_read_list(too_many.data(), size_of(too_many));
  EXPECT_EQ(Answer()->u32(), 1u);
}

TEST(Door, APlanHandsOnItsBlocksAndAnswersStatusCountAndMessage) {
  static int batches;
  // Static so that the sink below can reach them without capturing, which keeps it convertible to
  // a plain function pointer.
  static double floats;
  // Statics keep their values when the test is repeated in one process, so they are cleared on
  // each run.
  batches = 0;
  floats = 0;
  rc_set_block_sink([](const double*, int count) {
    ++batches;
    floats += count;
    return true;
  });
  const std::string list = reelcalc_test::kThreeSongs;
  // No options are given as a null pointer with length 0. The plans themselves go to the sink, and
  // the answer holds just the status and two empty strings.
  rc_plan(list.data(), size_of(list), nullptr, 0, 0);
  {
    Answer a;
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->bytes(), "");
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  EXPECT_GE(batches, 1);
  EXPECT_GT(floats, 0);

  // --count answers its digits.
  const std::string count = WireWriter().bytes("--count").data();
  // Options travel as a record of length-led strings, one for each argument, and not as a command
  // line split at blanks.
  rc_plan(list.data(), size_of(list), count.data(), size_of(count), 0);
  {
    Answer a;
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->bytes(), "2");
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }

  const std::string bad = WireWriter().bytes("--best=x").data();
  rc_plan(list.data(), size_of(list), bad.data(), size_of(bad), 0);
  {
    Answer a;
    // A refused option still answers all three fields: status 1, an empty count, then the message.
    EXPECT_EQ(a->u32(), 1u);
    EXPECT_EQ(a->bytes(), "");
    EXPECT_NE(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  // Takes the counting sink out again, so that plans made by later tests do not run it.
  rc_set_block_sink(nullptr);
}

TEST(Door, ATapesWindowOrNone) {
  const std::string c90 = "c90";
  // Asked in small letters, while the rule below is asked for "C90"; both must give the same
  // window.
  rc_tape_window(c90.data(), size_of(c90));
  Window window;
  // The window is an expected value from here on, so the test stops if the rule does not fill it.
  ASSERT_TRUE(tape_window("C90", &window));
  {
    Answer a;
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->f64(), window.min_seconds);
    EXPECT_EQ(a->f64(), window.max_seconds);
    EXPECT_EQ(a->bytes(), window.note);
    EXPECT_FALSE(a->more());
  }
  const std::string none = "D90";
  rc_tape_window(none.data(), size_of(none));
  EXPECT_EQ(Answer()->u32(), 1u);
}

TEST(Door, TypedTimesAndPauses) {
  const struct {
    bool pause;
    const char* text;
    // 0 is a time, 1 a text that is none, 2 an empty or blank box.
    std::uint32_t status;
    // Answered in the refused cases too, so the framing never changes. The pause "1.5" has status
    // 1 and yet 110 seconds: read as a list's time it is 1:50, 60 + 50.
    double seconds;
  } cases[] = {
      {false, "3:45", 0, 225}, {false, "abc", 1, 0},  {false, "  ", 2, 0},
      {true, "4", 0, 4},       {true, "1.5", 1, 110}, {true, "", 2, 0},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    (c.pause ? rc_read_pause : rc_read_time)(text.data(), size_of(text));
    Answer a;
    EXPECT_EQ(a->u32(), c.status) << c.text;
    EXPECT_EQ(a->f64(), c.seconds) << c.text;
    EXPECT_FALSE(a->more()) << c.text;
  }
}

// The records the page writes of its songs, read by the door as written:
// the texts are the writers' own for the same songs.
TEST(Door, TheSongsThePageHandsOverAreTheSongsWritten) {
  const std::string note = "side of a C60";
  // The byte E9 followed by a blank is not valid UTF-8, so this title comes through only if titles
  // are handled as plain bytes. The star in the second is part of the title, apart from the flag
  // written before it.
  const std::string title_a = "Caf\xE9 au lait", title_b = "*Two";
  WireWriter songs;
  // For each song: the required flag, the whole seconds, the title. No count leads the record.
  songs.u32(0).f64(125).bytes(title_a).u32(1).f64(61).bytes(title_b);
  rc_list_text(5, 1740, 1800, note.data(), size_of(note), songs.data().data(),
               size_of(songs.data()));
  const Window window{1740, 1800, note};
  EXPECT_EQ(text_answer(), song_list_text(5, window, {{title_a, 125, false}, {title_b, 61, true}}));

  WireWriter sourced;
  // The same three fields, then the path, the exact length in milliseconds and the album. The
  // 124500 ms stand beside 125 listed seconds, the length rounded up.
  sourced.u32(0).f64(125).bytes(title_a).bytes("d/a.flac").f64(124500).bytes("Album");
  rc_list_with_sources(0, 1740, 1800, note.data(), size_of(note), sourced.data().data(),
                       size_of(sourced.data()));
  PageSong song;
  song.song = {title_a, 125, false};
  song.path = "d/a.flac";
  song.length_ms = 124500;
  song.album = "Album";
  EXPECT_EQ(text_answer(), list_with_sources(0, window, {song}));
}

TEST(Door, TheStartsOfASidesSongs) {
  WireWriter songs;
  // Pairs of listed seconds and exact milliseconds, where 0 leaves the listed seconds to count.
  songs.f64(60).f64(0).f64(30).f64(29500).f64(10).f64(0);
  rc_song_start_seconds(2, songs.data().data(), size_of(songs.data()));
  Answer a;
  ASSERT_EQ(a->u32(), 3u);
  EXPECT_EQ(a->f64(), 0);
  // The first song's 60 seconds and the pause of 2.
  EXPECT_EQ(a->f64(), 62);
  const double third = a->f64();
  // A lower bound, 91, that holds whether the second song counts as 29.5 or as 30 seconds; the
  // exact start is left open.
  EXPECT_GT(third, 62 + 29);
  EXPECT_FALSE(a->more());
}

// Two doors list a folder's audio files in reelcalc-list's order: the
// list's and the Record view's; they agree.
TEST(Door, BothFolderOrdersAgree) {
  const std::vector<std::vector<std::string>> folders = {
      {"b.mp3", "a.flac", ".hidden.mp3", "sub/c.ogg", "notes.txt", "A/z.wav", "a10.mp3", "a9.mp3"},
      {"x/y/1.mp3", "x/2.mp3", "3.mp3", ".git/4.mp3"},
      {},
  };
  for (const auto& paths : folders) {
    // The same paths in two framings: each led by its length for one door, each ended by a zero
    // byte for the other.
    WireWriter led;
    std::string ended;
    for (const std::string& path : paths) {
      led.bytes(path);
      // Adding the character '\0' appends a real zero byte; adding the string "\0" would append
      // nothing.
      ended += path + '\0';
    }
    rc_folder_order(led.data().data(), size_of(led.data()));
    std::vector<std::uint32_t> first;
    {
      Answer a;
      // The count is read once, before the loop, and the numbers after it; an empty folder answers
      // 0 and the loop does not run.
      for (std::uint32_t n = a->u32(); n > 0; --n) first.push_back(a->u32());
      EXPECT_FALSE(a->more());
    }
    rc_listing_order(ended.data(), size_of(ended));
    std::vector<std::uint32_t> second;
    {
      Answer a;
      for (std::uint32_t n = a->u32(); n > 0; --n) second.push_back(a->u32());
      EXPECT_FALSE(a->more());
    }
    // Compares the doors with each other, so a change to the order itself does not show here as
    // long as both follow it.
    EXPECT_EQ(first, second);
  }
}

TEST(Door, TheRunsOfAnAlbum) {
  WireWriter albums;
  // Two neighbours of one album, then an album broken by a song that has none.
  albums.bytes("A").bytes("A").bytes("B").bytes("").bytes("B");
  rc_album_runs(albums.data().data(), size_of(albums.data()));
  Answer a;
  const std::uint32_t runs = a->u32();
  for (std::uint32_t i = 0; i < runs; ++i) {
    // Declarators in one declaration are evaluated left to right, so first is read before last; as
    // two arguments of one call the order would be unspecified.
    const std::uint32_t first = a->u32(), last = a->u32();
    EXPECT_LE(first, last);
  }
  EXPECT_FALSE(a->more());
  EXPECT_GE(runs, 1u);
}

// A WAV file of one second at 8000 Hz, mono, 16 bits.
std::string one_second_wav() {
  // Copies the number as it lies in memory, which on a little-endian machine is the byte order a
  // WAV file uses.
  auto u32le = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  auto u16le = [](std::uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
  // 8000 samples of 2 bytes.
  const std::uint32_t data = 16000;
  // The RIFF size counts what follows its own 8 bytes: "WAVE" is 4, the format chunk 24 and the
  // data chunk's header 8, which makes the 36 added to the data.
  return "RIFF" + u32le(36 + data) + "WAVEfmt " + u32le(16) + u16le(1) + u16le(1) + u32le(8000) +
         u32le(16000) + u16le(2) + u16le(16) + "data" + u32le(data) + std::string(data, '\0');
}

TEST(Door, AnAudioFilesLengthFromItsParts) {
  const std::string wav = one_second_wav();
  const std::string name = "song.wav";
  // A part is its offset in the file and its bytes; here one part from offset 0 holds the whole
  // file.
  const std::string parts = WireWriter().f64(0).bytes(wav).data();
  rc_audio_length(name.data(), size_of(name), size_of(wav), parts.data(), size_of(parts));
  {
    Answer a;
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->f64(), 1);     // seconds in the list
    EXPECT_EQ(a->f64(), 1000);  // milliseconds
    EXPECT_EQ(a->f64(), 8000);  // samples
    EXPECT_EQ(a->f64(), 8000);  // rate
    // These two are read without a check, but they must be read: skipping them would put the
    // fields below out of step.
    a->f64();                   // the part to read next
    a->f64();
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->bytes(), "");
    EXPECT_EQ(a->bytes(), "");
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  rc_record_length(name.data(), size_of(name), size_of(wav), parts.data(), size_of(parts));
  {
    Answer a;
    // This door gives its status as a double, where rc_audio_length gives an integer of 32 bits.
    EXPECT_EQ(a->f64(), 0);
    EXPECT_EQ(a->f64(), 8000);
    EXPECT_EQ(a->f64(), 8000);
    EXPECT_FALSE(a->more());
  }

  // Bytes that are no audio, and parts whose lengths run past the record:
  // an answer in the same framing, that the file is no audio or that
  // another part is needed.
  const std::string noise = WireWriter().f64(0).bytes(std::string(64, '\x7f')).data();
  // Writes by hand the length that bytes() would write, claiming 4,294,967,280 bytes where 20
  // follow.
  std::string past = WireWriter().f64(0).u32(0xFFFFFFF0).data() + wav.substr(0, 20);
  for (const std::string& hostile : {noise, past}) {
    rc_audio_length(name.data(), size_of(name), size_of(wav), hostile.data(), size_of(hostile));
    Answer a;
    EXPECT_NE(a->u32(), 0u);
    // Steps over the same layout as the good answer's: six doubles, an integer, three strings.
    // That nothing is left afterwards shows a failure is framed as a success is.
    for (int i = 0; i < 6; ++i) a->f64();
    a->u32();
    for (int i = 0; i < 3; ++i) a->bytes();
    EXPECT_FALSE(a->more());
  }
}

// A side's plan: the lead-in, the tone, the lead-out, the total and the
// starts in samples, and the refusal past the window in reelcalc-render's
// words.
TEST(Door, ASidesPlanAndItsRefusal) {
  auto plan = [](double max_seconds, std::uint32_t count, double tone_ms = 0,
                 double lead_out_ms = 0) {
    WireWriter side;
    // The rate, the pause in seconds, the window's end in seconds, then lead-in, tone and lead-out
    // in milliseconds, and the count. At 1000 samples a second one millisecond is one sample, so
    // the expected sums can be read straight off.
    side.f64(1000).f64(2).f64(max_seconds).f64(500).f64(tone_ms).f64(lead_out_ms).u32(count);
    side.f64(3).f64(3000).bytes("One");
    side.f64(4).f64(4000).bytes("Two");
    rc_side_plan(side.data().data(), size_of(side.data()));
  };
  plan(10, 2);
  {
    Answer a;
    EXPECT_EQ(a->f64(), 500);
    EXPECT_EQ(a->f64(), 0);
    EXPECT_EQ(a->f64(), 0);
    // 9500 samples, 9.5 seconds, within the 10 allowed. The second song starts at 500 + 3000 +
    // 2000 = 5500.
    EXPECT_EQ(a->f64(), 500 + 3000 + 2000 + 4000);
    EXPECT_EQ(a->f64(), 500);
    EXPECT_EQ(a->f64(), 5500);
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  // The tone before the lead-in, the lead-out after the last song.
  plan(12, 2, 1000, 750);
  {
    Answer a;
    EXPECT_EQ(a->f64(), 500);
    EXPECT_EQ(a->f64(), 1000);
    EXPECT_EQ(a->f64(), 750);
    // 11250 samples, within 12 seconds. Tone and lead-in come before the first song, which puts
    // its start at 1500 and the second's at 6500.
    EXPECT_EQ(a->f64(), 1000 + 500 + 3000 + 2000 + 4000 + 750);
    EXPECT_EQ(a->f64(), 1500);
    EXPECT_EQ(a->f64(), 6500);
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  // The songs and their pause alone take exactly 9 seconds, 3 + 2 + 4; it is the lead-in's half
  // second that goes past the window.
  plan(9, 2);
  {
    Answer a;
    // The numbers are answered even with a refusal: four for the side and a start for each of the
    // two songs.
    for (int i = 0; i < 6; ++i) a->f64();
    EXPECT_NE(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
  // A count of songs no record holds: the two there are.
  plan(10, 0xFFFFFFFF);
  {
    Answer a;
    // Six doubles again, so two starts were answered and not the count the record claimed.
    for (int i = 0; i < 6; ++i) a->f64();
    EXPECT_EQ(a->bytes(), "");
    EXPECT_FALSE(a->more());
  }
}

TEST(Door, TheFitCheckBeforeTheWork) {
  auto fit = [](double max_seconds) {
    WireWriter side;
    side.f64(1000).f64(2).f64(max_seconds).f64(0).f64(0).f64(0).u32(1);
    // A song here has one field more than in rc_side_plan's record, the 1000 before its title; the
    // two records are not interchangeable.
    side.f64(30).f64(30000).f64(1000).bytes("Long");
    rc_side_fit_before(side.data().data(), size_of(side.data()));
  };
  fit(60);
  EXPECT_EQ(text_answer(), "");
  fit(20);
  EXPECT_NE(text_answer(), "");
}

TEST(Door, NumbersAnsweredAsThemselves) {
  // These doors return their value directly, so rc_answer is not read after them.
  EXPECT_EQ(rc_most_songs(), 99);
  // Milliseconds to whole seconds: one past a full second counts as another, a full second does
  // not.
  EXPECT_EQ(rc_seconds_rounded_up(1001), 2);
  EXPECT_EQ(rc_seconds_rounded_up(1000), 1);
  EXPECT_EQ(rc_samples_at_rate(44100, 44100, 48000), 48000);
  // 75 frames make one second, as on an audio CD.
  EXPECT_EQ(rc_samples_of_frames(75, 44100), 44100);
  const std::string a = "a9", b = "a10";
  EXPECT_EQ(rc_name_before(a.data(), size_of(a), b.data(), size_of(b)), name_before(a, b) ? 1 : 0);
}

// The options' values, the tone, the tape left and the side's gains, each
// answer read to its last byte.
TEST(Door, TheRecordsOptionsToneAndGains) {
  auto value = [](const std::string& name, const std::string& text) {
    rc_render_value(name.data(), size_of(name), text.data(), size_of(text));
  };
  value("tone", "2.5");
  {
    Answer a;
    // The first field tells what follows: 0 a number, 1 a message, 2 nothing, for a name this door
    // does not take.
    EXPECT_EQ(a->f64(), 0);
    EXPECT_EQ(a->f64(), 2500);
    EXPECT_FALSE(a->more());
  }
  value("peak", "");
  {
    Answer a;
    EXPECT_EQ(a->f64(), 0);
    // An empty box is no value, told as NaN. It needs isnan, as NaN compares unequal even to
    // itself.
    EXPECT_TRUE(std::isnan(a->f64()));
    EXPECT_FALSE(a->more());
  }
  value("tone-level", "3");
  {
    Answer a;
    EXPECT_EQ(a->f64(), 1);
    EXPECT_EQ(a->bytes(),
              "the tone's level must be dBFS from -60 to 0, such as -18: --tone-level=3");
    EXPECT_FALSE(a->more());
  }
  value("gap", "1");
  {
    Answer a;
    EXPECT_EQ(a->f64(), 2);
    EXPECT_FALSE(a->more());
  }
  // The limit itself is refused: 4000 Hz is exactly half of 8000.
  rc_tone_rate_refusal(4000, 8000);
  EXPECT_EQ(text_answer(), "the tone's frequency must be below half the rate, 4000 Hz");
  rc_tape_left_text(8000 * 50, 8000 * 60, 8000);
  EXPECT_EQ(text_answer(), "0:10 of tape left");
  // Two channels for each of the 4 frames asked for below, so the buffer needs twice the count.
  std::int16_t tone[8];
  // At 8000 Hz a tone of 2000 Hz has four samples to a cycle: zero, top, zero, bottom. Each value
  // appears twice, for left and right.
  rc_level_tone(2000, 0, 8000, 0, 4, tone);
  EXPECT_EQ(std::vector<std::int16_t>(tone, tone + 8),
            std::vector<std::int16_t>({0, 0, 32767, 32767, 0, 0, -32767, -32767}));
  EXPECT_EQ(rc_gain_factor(0), 1.0);

  // Two songs, the louder's true peak at -6 dBFS, brought to -1 dBFS.
  WireWriter songs;
  // The peak to reach in dBFS and the count of songs, then four numbers for each song, of which
  // the first is its level in dB relative to the side.
  songs.f64(-1).u32(2);
  songs.f64(0).f64(0.5).f64(0.5).f64(1);
  songs.f64(-6).f64(0.5).f64(0.5).f64(0);
  rc_side_gains(songs.data().data(), size_of(songs.data()));
  {
    Answer a;
    const double side_db = a->f64();
    // A peak of 0.5 is about -6.02 dBFS, so reaching -1 takes about 5.02 dB. The second song, set
    // 6 dB lower, does not decide it.
    EXPECT_NEAR(side_db, -1 - 20 * std::log10(0.5), 1e-12);
    EXPECT_NEAR(a->f64(), std::pow(10.0, side_db / 20), 1e-12);
    EXPECT_EQ(a->f64(), 0);
    // The side's gain less the song's own 6 dB: about -0.98 dB, a factor near 0.89.
    EXPECT_NEAR(a->f64(), std::pow(10.0, (side_db - 6) / 20), 1e-12);
    EXPECT_EQ(a->f64(), 0);
    EXPECT_FALSE(a->more());
  }
}

TEST(Door, TheMeterAndTheShaper) {
  LoudnessMeter* meter = rc_loudness_open(48000);
  ASSERT_NE(meter, nullptr);
  // One second of two channels; the count given to rc_loudness_add is frames, half the number of
  // floats.
  const std::vector<float> silence(2 * 48000, 0.0f);
  rc_loudness_add(meter, silence.data(), 48000);
  // Silence has no finite loudness, so a caller must expect infinity here and not a very low
  // number.
  EXPECT_TRUE(std::isinf(rc_loudness_integrated(meter)));
  rc_loudness_close(meter);

  SampleShaper* shaper = rc_shaper_open(1.0, 1, 1);
  const float in[] = {0.5f, -1.0f, 0.0f, 1.0f};
  std::int16_t out[4];
  rc_shaper_shape(shaper, in, 4, out);
  // Full scale is 32768: 0.5 gives 16384 and -1 gives -32768, while +1 would give 32768, which 16
  // bits cannot hold, and stops at 32767.
  EXPECT_EQ(out[0], 16384);
  EXPECT_EQ(out[1], -32768);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 32767);
  rc_shaper_close(shaper);
}

// The page's boxes, its command line and its words, read field by field:
// each answer is the rule's own, to its last byte.
TEST(Door, ThePagesBoxesCommandLineAndRefusals) {
  // Writes the boxes in the order of PageQuestion's fields, ending with the flag that asks for the
  // best. Both records below begin with them, so a change of order has to be made here once.
  const auto boxes = [](WireWriter& w, const char* minutes, const char* gap, const char* best) {
    w.bytes("minutes").bytes(minutes).bytes("").bytes("").bytes(gap).bytes("0").bytes(best).u32(1);
  };
  WireWriter question;
  boxes(question, "60", "1.5", "4");
  rc_page_question(question.data().data(), size_of(question.data()));
  const PageAsk ask =
      read_page_question(PageQuestion{"minutes", "60", "", "", "1.5", "0", "4", true});
  {
    Answer a;
    EXPECT_EQ(a->f64(), ask.window.min_seconds);
    EXPECT_EQ(a->f64(), ask.window.max_seconds);
    EXPECT_EQ(a->bytes(), "side of a C60");
    EXPECT_EQ(a->bytes(), "");
    EXPECT_EQ(a->u32(), 0u);
    EXPECT_EQ(a->u32(), 0u);
    // "1.5" is not a pause, so the value is 0 and the problem's text follows; a reader must look
    // at the text to tell this from a pause of 0.
    EXPECT_EQ(a->f64(), 0);
    EXPECT_EQ(a->bytes(), ask.gap_problem);
    EXPECT_EQ(a->f64(), 0);
    EXPECT_EQ(a->f64(), 4);
    EXPECT_EQ(a->bytes(), ask.problem);
    EXPECT_FALSE(a->more());
  }
  WireWriter run;
  boxes(run, "90", "0:04", "3");
  // Four flags, two of them set, which give /s and --sides; then the count of kept albums and
  // their names.
  run.u32(0).u32(1).u32(1).u32(0).u32(1).bytes("X");
  // Each song's album and its side's letter, or 0 where it is not pinned. Songs 1 and 2 share the
  // kept album and become --together=1-2; the pin on song 1 becomes --side-b=1.
  run.bytes("X").u32('B').bytes("X").u32(0).bytes("").u32(0);
  rc_page_command_line(run.data().data(), size_of(run.data()));
  {
    Answer a;
    // The count sizes the vector, and the loop then reads one string into each place.
    std::vector<std::string> args(a->u32());
    for (std::string& arg : args) arg = a->bytes();
    EXPECT_FALSE(a->more());
    EXPECT_EQ(args, std::vector<std::string>(
                        {"/s", "--best=3", "--gap=4", "--sides", "--together=1-2", "--side-b=1"}));
  }
  const std::string typed = "**Intro\n";
  rc_typed_title(typed.data(), size_of(typed));
  {
    Answer a;
    EXPECT_EQ(a->u32(), 1u);
    // The leading stars have become the flag and the line's end a blank, so the title cannot break
    // the list's lines.
    EXPECT_EQ(a->bytes(), "Intro ");
    EXPECT_FALSE(a->more());
  }
  rc_length_from_tags(441001, 44100, 0);
  {
    Answer a;
    EXPECT_EQ(a->u32(), 1u);
    // 441001 samples are one more than 10 seconds at 44100 Hz, so both lengths round up: 11
    // seconds and 10001 milliseconds.
    EXPECT_EQ(a->f64(), 11);
    EXPECT_EQ(a->f64(), 10001);
    EXPECT_FALSE(a->more());
  }
  // Named here because the lambdas below hold them by reference and run only in the loop after the
  // table.
  const std::string prefix = "plan", side = "abc", time = "3:4x";
  const struct {
    const char* what;
    std::function<void()> call;
    std::string text;
  } texts[] = {
      {"a side's playlist file", [&] { rc_playlist_file_name(prefix.data(), 4, 3, 'A'); },
       "plan-3-A.m3u8"},
      {"a plan's playlist file", [&] { rc_playlist_file_name(prefix.data(), 4, 12, 0); },
       "plan-12.m3u8"},
      {"a side's audio file, beside its playlist",
       [&] { rc_side_file_name(prefix.data(), 4, 3, 'B', ".flac", 5); }, "plan-3-B.flac"},
      {"a plan's audio file", [&] { rc_side_file_name(prefix.data(), 4, 1, 0, ".wav", 4); },
       "plan-1.wav"},
      {"a time that is none", [&] { rc_song_time_problem(time.data(), size_of(time)); },
       song_time_problem(time)},
      {"no songs", [] { rc_songs_problem(0, 0); }, songs_problem(0, 0)},
      {"songs to plan", [] { rc_songs_problem(3, 0); }, ""},
      {"no plan chosen", [] { rc_plan_files_refusal(0); }, plan_files_refusal(0)},
      {"a plan out of date", [] { rc_plan_files_refusal(7); }, plan_files_refusal(7)},
      {"a side not there", [&] { rc_plan_side_refusal(2, 2, side.data(), size_of(side)); },
       plan_side_refusal(2, 2, "abc")},
  };
  for (const auto& c : texts) {
    c.call();
    EXPECT_EQ(text_answer(), c.text) << c.what;
  }
}

}  // namespace
}  // namespace reelcalc
