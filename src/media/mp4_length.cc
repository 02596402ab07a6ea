#include "media/mp4_length.h"

#include <string_view>
#include <vector>

#include "media/length_rules.h"

namespace reelcalc {

namespace {

// A time-to-sample table larger than this is no audio track's.
constexpr std::uint64_t kMaxTableBytes = std::uint64_t{16} << 20;
// Boxes inside boxes: moov, trak, mdia, minf, stbl and a few more.
constexpr int kMaxDepth = 8;

std::uint64_t big_endian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (char c : bytes) value = value << 8 | static_cast<unsigned char>(c);
  return value;
}

struct Box {
  std::string type;
  std::uint64_t body = 0;  // where its contents start
  std::uint64_t end = 0;   // where it ends
};

// The boxes from `begin` to `end`, in order; false when one does not fit.
bool boxes_in(const ByteRangeReader& read, std::uint64_t begin, std::uint64_t end,
              std::vector<Box>* boxes) {
  for (std::uint64_t at = begin; at + 8 <= end;) {
    std::string head;
    if (!read(at, 8, &head)) return false;
    std::uint64_t size = big_endian(std::string_view(head).substr(0, 4));
    std::uint64_t body = at + 8;
    if (size == 1) {
      std::string large;
      if (at + 16 > end || !read(at + 8, 8, &large)) return false;
      size = big_endian(large);
      body = at + 16;
    } else if (size == 0) {
      size = end - at;  // to the end of what holds it
    }
    if (size < body - at || size > end - at) return false;
    boxes->push_back({head.substr(4, 4), body, at + size});
    at += size;
    if (boxes->size() > 100000) return false;
  }
  return true;
}

const Box* find(const std::vector<Box>& boxes, std::string_view type) {
  for (const Box& box : boxes) {
    if (box.type == type) return &box;
  }
  return nullptr;
}

// The boxes inside the box on `path` ("mdia/minf/stbl") under `within`.
bool path_boxes(const ByteRangeReader& read, const Box& within, std::string_view path,
                std::vector<Box>* boxes) {
  boxes->clear();
  if (!boxes_in(read, within.body, within.end, boxes)) return false;
  int depth = 0;
  while (!path.empty()) {
    if (++depth > kMaxDepth) return false;
    const std::size_t slash = path.find('/');
    const Box* inner = find(*boxes, path.substr(0, slash));
    if (!inner) return false;
    const Box box = *inner;
    boxes->clear();
    if (!boxes_in(read, box.body, box.end, boxes)) return false;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return true;
}

bool read_body(const ByteRangeReader& read, const Box& box, std::uint64_t most,
               std::string* bytes) {
  const std::uint64_t size = box.end - box.body;
  if (size > most) return false;
  return read(box.body, static_cast<std::size_t>(size), bytes);
}

// A sound track's time scale (mdhd) and the time its samples last (stts).
bool track_length(const ByteRangeReader& read, const Box& trak, Mp4Length* length) {
  std::vector<Box> mdia;
  if (!path_boxes(read, trak, "mdia", &mdia)) return false;
  const Box* hdlr = find(mdia, "hdlr");
  const Box* mdhd = find(mdia, "mdhd");
  std::string handler, header;
  // hdlr: version and flags, pre-defined, then the handler type.
  if (!hdlr || !read_body(read, *hdlr, 1 << 16, &handler) || handler.size() < 12 ||
      handler.compare(8, 4, "soun") != 0)
    return false;
  // mdhd: version 0 has 32-bit times, version 1 64-bit ones; the time scale
  // comes after the creation and modification times.
  if (!mdhd || !read_body(read, *mdhd, 1 << 16, &header) || header.size() < 4) return false;
  const std::size_t scale_at = header[0] == 1 ? 20 : 12;
  if (header.size() < scale_at + 4) return false;
  const std::int64_t rate =
      static_cast<std::int64_t>(big_endian(std::string_view(header).substr(scale_at, 4)));
  if (rate <= 0) return false;

  std::vector<Box> stbl;
  const Box* minf = find(mdia, "minf");
  if (!minf || !path_boxes(read, *minf, "stbl", &stbl)) return false;
  const Box* stts = find(stbl, "stts");
  std::string table;
  if (!stts || !read_body(read, *stts, kMaxTableBytes, &table) || table.size() < 8) return false;
  const std::uint64_t entries = big_endian(std::string_view(table).substr(4, 4));
  if (entries > (table.size() - 8) / 8) return false;
  std::int64_t samples = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    const std::string_view entry = std::string_view(table).substr(8 + i * 8, 8);
    const std::uint64_t count = big_endian(entry.substr(0, 4));
    const std::uint64_t delta = big_endian(entry.substr(4, 4));
    if (delta != 0 && count > static_cast<std::uint64_t>(kMostSamples) / delta) return false;
    samples += static_cast<std::int64_t>(count * delta);
    if (samples > kMostSamples) return false;
  }
  if (samples <= 0) return false;
  length->samples = samples;
  length->rate = rate;
  return true;
}

}  // namespace

bool read_mp4_length(const ByteRangeReader& read, std::uint64_t file_size, Mp4Length* length) {
  std::vector<Box> top;
  if (!boxes_in(read, 0, file_size, &top)) return false;
  const Box* moov = find(top, "moov");
  if (!moov) return false;
  std::vector<Box> tracks;
  if (!boxes_in(read, moov->body, moov->end, &tracks)) return false;
  for (const Box& box : tracks) {
    if (box.type == "trak" && track_length(read, box, length)) return true;
  }
  return false;
}

}  // namespace reelcalc
