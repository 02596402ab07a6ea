// An M4A file's length from its sample tables, on boxes the test builds
// (the fixtures are read in audio_file_test.cc).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/audio_lengths.h"

namespace reelcalc {
namespace {

// Big-endian, as MP4 stores its numbers: 44100 is 0xAC44 and gives the bytes 00 00 AC 44. The
// braced list keeps the zero bytes, where a C string would end.
std::string u32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// The size counts its own 8 bytes of header, so a body of "abc" gives 11. `type` has to be four
// characters, or the size no longer matches the bytes.
std::string box(const std::string& type, const std::string& body) {
  return u32(static_cast<std::uint32_t>(8 + body.size())) + type + body;
}

// The version byte and three zero flag bytes go in front of the body, and box() counts these four
// in the size.
std::string full_box(const std::string& type, const std::string& body, char version = 0) {
  return box(type, std::string(1, version) + std::string(3, '\0') + body);
}

// A sound track of time scale `rate` whose time-to-sample table holds
// `entries` (count, duration) pairs.
std::string track(const std::string& handler, std::uint32_t rate,
                  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                  char mdhd_version = 0) {
  // Version 1 holds its two times in 8 bytes each instead of 4, which moves the rate from byte 12
  // of the body to byte 20. A reader that ignored the version would find zeros where it looks for
  // the rate.
  std::string times = mdhd_version == 1 ? std::string(16, '\0') : std::string(8, '\0');
  std::string mdhd = full_box("mdhd", times + u32(rate) + std::string(12, '\0'), mdhd_version);
  std::string hdlr = full_box("hdlr", u32(0) + handler + std::string(12, '\0') + "name");
  std::string table = u32(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [count, delta] : entries) table += u32(count) + u32(delta);
  // The stsd box is filler placed ahead of stts, so the table has to be found by its type and not
  // as the first box.
  std::string stbl = box("stbl", box("stsd", std::string(8, '\0')) + full_box("stts", table));
  // A "vide" track gets the same boxes, smhd included, so only the handler tells it from a sound
  // track.
  return box("trak", box("tkhd", std::string(84, '\0')) +
                         box("mdia", mdhd + hdlr + box("minf", box("smhd", "") + stbl)));
}

struct Mp4Length {
  std::int64_t samples = 0;
  std::int64_t rate = 0;
};

// The file's length as the media layer reads it, each part as it asks.
bool length_of(const std::string& file, Mp4Length* length) {
  auto read = [&](std::int64_t offset, std::int64_t size, std::string* bytes) {
    // The size is compared with what is left after the offset rather than added to it, so a huge
    // size taken from a bad box cannot overflow.
    if (offset < 0 || size < 0 || static_cast<std::uint64_t>(offset) > file.size() ||
        static_cast<std::uint64_t>(size) > file.size() - offset)
      return false;
    *bytes = file.substr(offset, size);
    return true;
  };
  const AudioLength found =
      read_audio_length(AudioKind::kMp4, static_cast<std::int64_t>(file.size()), read);
  // `length` stays as the caller set it when no length is found.
  if (found.status != AudioLength::Status::kFound) return false;
  length->samples = found.samples;
  length->rate = found.rate;
  return true;
}

TEST(Mp4Length, TheSoundTracksSampleTable) {
  const std::string ftyp = box("ftyp", "M4A " + u32(0));
  // ALAC: frames of 4096 samples, the last one shorter: 2,646,018 in all.
  const std::string alac = track("soun", 44100, {{646, 4096}, {1, 2}});
  const std::string mdat = box("mdat", std::string(1000, 'x'));
  // A size of 1 means the real size follows the type in 64 bits, written here as two halves, 0 and
  // 1016; it counts the 16 bytes of the longer header.
  std::string large_mdat = u32(1) + "mdat" + u32(0) + u32(16 + 1000) + std::string(1000, 'x');
  struct Case {
    const char* what;
    std::string file;
    std::int64_t samples, rate;  // 0 samples: no length
  };
  // The counts are sums over the table: 646 * 4096 + 2 = 2646018, and 17 * 1024 = 17408. Among the
  // refused, a size of 4 cannot cover the 8-byte header, and a cut at 100 bytes leaves 84 of a
  // moov box that says it is longer.
  const Case cases[] = {
      {"a sound track", ftyp + box("moov", alac) + mdat, 2646018, 44100},
      {"the media header of version 1",
       ftyp + box("moov", track("soun", 44100, {{646, 4096}, {1, 2}}, 1)), 2646018, 44100},
      {"after the data", ftyp + mdat + box("moov", alac), 2646018, 44100},
      {"after data of a 64-bit size", ftyp + large_mdat + box("moov", alac), 2646018, 44100},
      {"the sound track after a video track",
       ftyp + box("moov", track("vide", 600, {{10, 60}}) + alac), 2646018, 44100},
      {"AAC with its priming: every frame counts",
       ftyp + box("moov", track("soun", 8000, {{17, 1024}})), 17408, 8000},
      {"a last box that runs to the end", ftyp + box("moov", alac) + u32(0) + "mdat" + "abc",
       2646018, 44100},
      {"no sound track", ftyp + box("moov", track("vide", 600, {{10, 60}})), 0, 0},
      {"no moov", ftyp + mdat, 0, 0},
      {"an empty table", ftyp + box("moov", track("soun", 8000, {})), 0, 0},
      {"a time scale of 0", ftyp + box("moov", track("soun", 0, {{17, 1024}})), 0, 0},
      {"a box past the end", ftyp + u32(5000) + "moov" + alac, 0, 0},
      {"a box shorter than its header", ftyp + u32(4) + "moov" + alac, 0, 0},
      {"cut short", (ftyp + box("moov", alac)).substr(0, 100), 0, 0},
      {"nothing", "", 0, 0},
  };
  for (const Case& c : cases) {
    Mp4Length length;
    EXPECT_EQ(length_of(c.file, &length), c.samples > 0) << c.what;
    if (c.samples == 0) continue;
    EXPECT_EQ(length.samples, c.samples) << c.what;
    EXPECT_EQ(length.rate, c.rate) << c.what;
  }
  // A table that claims more entries than its box holds.
  std::string table = u32(3) + u32(1) + u32(1024);
  std::string stbl = box("stbl", full_box("stts", table));
  std::string mdhd = full_box("mdhd", std::string(8, '\0') + u32(8000) + std::string(12, '\0'));
  std::string hdlr = full_box("hdlr", u32(0) + "soun" + std::string(12, '\0'));
  // The rate of 8000 and the sound handler are valid here, so neither gives a reason to refuse;
  // the table holds one pair where it claims three.
  std::string bad = ftyp + box("moov", box("trak", box("mdia", mdhd + hdlr + box("minf", stbl))));
  Mp4Length length;
  EXPECT_FALSE(length_of(bad, &length));
}

}  // namespace
}  // namespace reelcalc
