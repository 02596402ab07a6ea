// The functions the page calls to read audio files: their lengths from the
// parts of each file it has read, and the order reelcalc-list lists them in.
// Each answer is a record of wire.h, its layout written beside its function.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/audio_lengths.h"
#include "text/song_list_writer.h"
#include "web/door.h"
#include "web/page_rules.h"
#include "web/wire.h"

namespace {

using reelcalc::AudioLength;
using reelcalc::new_answer;

}  // namespace

// The length of an audio file from the parts of it read so far. `parts`
// holds for each part its offset as a 64-bit float, its size as 32 bits and
// its bytes. The answer: a status (0 found, 1 another part is needed, 2 no
// audio, 3 no playing time, 4 a format read by the tag reader instead),
// then as 64-bit floats the seconds the list gives it, its length in
// milliseconds rounded up, its samples and their rate, and the offset and
// size of the part to read next; last, whether its tags were read (1) or
// are left to the tag reader (0), and its title, artist and album, each
// led by its size as 32 bits.
void rc_audio_length(const char* name, int name_size, double file_size, const char* parts,
                     int parts_size) {
  const reelcalc::FileParts file = reelcalc::file_parts_from_wire(parts, parts_size, file_size);
  AudioLength length =
      reelcalc::read_audio_length(reelcalc::audio_kind_of(std::string_view(name, name_size)), file);
  static const std::map<AudioLength::Status, std::uint32_t> kCodes = {
      {AudioLength::Status::kFound, 0},
      {AudioLength::Status::kNeedBytes, 1},
      {AudioLength::Status::kNotAudio, 2},
      {AudioLength::Status::kNoPlayingTime, 3},
      {AudioLength::Status::kNotReadHere, 4}};
  reelcalc::WireWriter& out = new_answer();
  out.u32(kCodes.at(length.status));
  bool known = length.status == AudioLength::Status::kFound;
  out.f64(known ? static_cast<double>(reelcalc::seconds_rounded_up(length.samples, length.rate))
                : 0);
  out.f64(known ? static_cast<double>((length.samples * 1000 + length.rate - 1) / length.rate) : 0);
  out.f64(static_cast<double>(length.samples));
  out.f64(static_cast<double>(length.rate));
  out.f64(static_cast<double>(length.offset));
  out.f64(static_cast<double>(length.size));
  out.u32(length.has_tags ? 1 : 0);
  out.bytes(length.title);
  out.bytes(length.artist);
  out.bytes(length.album);
}

// The audio files among `paths` (relative to the chosen folder, each ended
// by a zero byte) in the order reelcalc-list lists that folder: in each
// folder its audio files in name order, then its subfolders in name order;
// hidden names (a leading dot) and files of no audio kind passed over, by the
// page's one folder order (folder_order, page_rules.h). The
// answer: their count and their numbers among `paths`, 32 bits each.
void rc_listing_order(const char* paths, int paths_size) {
  std::vector<std::string> names;
  for (const char* p = paths; p < paths + paths_size;) {
    const char* zero = static_cast<const char*>(std::memchr(p, 0, paths + paths_size - p));
    if (!zero) zero = paths + paths_size;
    names.emplace_back(p, zero - p);
    p = zero + 1;
  }
  const std::vector<std::size_t> order = reelcalc::folder_order(names);
  reelcalc::WireWriter& out = new_answer();
  out.u32(static_cast<std::uint32_t>(order.size()));
  for (std::size_t i : order) out.u32(static_cast<std::uint32_t>(i));
}
