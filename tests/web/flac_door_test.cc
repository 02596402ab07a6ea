// The Record view's FLAC stream through the door, natively: each step
// answers 1 with the bytes it made, the end also the header for the place
// kept at the file's start, and together they are audio/flac_side's file;
// an encoder that cannot start answers 0 with the reason, as a failure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/flac_side.h"
#include "web/door.h"
#include "web/wire.h"

namespace reelcalc {
namespace {

// The answer of the last step: its bytes, or the reason where it failed.
struct Step {
  bool ok = false;
  std::string bytes, header;
};

Step step(bool with_header = false) {
  const std::string answer(rc_answer(), static_cast<std::size_t>(rc_answer_size()));
  WireFields in(answer);
  Step s;
  s.ok = in.u32() == 1;
  s.bytes = in.bytes();
  if (with_header) s.header = in.bytes();
  EXPECT_FALSE(in.more()) << "bytes after the answer";
  return s;
}

TEST(FlacDoor, TheStepsMakeTheWritersFile) {
  const std::string title = "Combination 1, side A";
  PageFlac* flac = rc_flac_open(44100, title.data(), static_cast<int>(title.size()), 1);
  std::vector<std::int16_t> pcm(2 * 200000);
  for (std::size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<std::int16_t>((i * 7919) % 4001 - 2000);
  std::string file;
  rc_flac_silence(flac, 44100);
  Step s = step();
  ASSERT_TRUE(s.ok) << s.bytes;
  file += s.bytes;
  rc_flac_cut(flac);
  file += step().bytes;
  rc_flac_add(flac, pcm.data(), 200000);
  s = step();
  ASSERT_TRUE(s.ok) << s.bytes;
  EXPECT_FALSE(s.bytes.empty()) << "a whole piece is made once its samples are in";
  file += s.bytes;
  WireWriter facts;
  facts.f64(0).f64(44100).u32(1).f64(44100);
  const std::string& record = facts.data();
  rc_flac_finish(flac, record.data(), static_cast<int>(record.size()));
  s = step(true);
  ASSERT_TRUE(s.ok) << s.bytes;
  EXPECT_EQ(static_cast<int>(s.header.size()), rc_flac_header_size(flac));
  file = s.header + file + s.bytes;
  rc_flac_close(flac);

  // The same side through the stream itself.
  FlacLabels labels;
  labels.title = title;
  labels.encoder = std::string("reelcalc page ") + REELCALC_VERSION;
  labels.tracks = 1;
  FlacSideStream stream(44100, 16, &labels);
  std::string error;
  std::vector<std::int32_t> wide(pcm.begin(), pcm.end());
  ASSERT_TRUE(stream.silence(44100, &error) && stream.cut(&error) &&
              stream.add(wide.data(), 200000, &error) && stream.finish(&error))
      << error;
  const std::vector<FlacTrackMark> marks = flac_track_marks(0, 44100, {44100}, 44100);
  const std::string expected =
      stream.header(&marks) + std::string(stream.pending().begin(), stream.pending().end());
  EXPECT_TRUE(file == expected);
}

TEST(FlacDoor, AnEncoderThatCannotStartIsAFailureWithItsReason) {
  PageFlac* flac = rc_flac_open(0, "", 0, 1);
  const std::int16_t pcm[4] = {1, 2, 3, 4};
  rc_flac_add(flac, pcm, 2);
  const Step s = step();
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.bytes.rfind("the FLAC encoder cannot start: ", 0), 0u) << s.bytes;
  rc_flac_close(flac);
}

}  // namespace
}  // namespace reelcalc
