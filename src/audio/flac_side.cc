#include "audio/flac_side.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>

#include "audio/side_cue.h"
#include "media/flac_crc.h"

namespace reelcalc {
namespace {

// FLAC frames of this many samples; the last of a song or a pause shorter.
constexpr unsigned kBlockSize = kFlacBlockSize;
// The blocks of a piece, at least: about three seconds at 44.1 kHz.
constexpr std::int64_t kPieceBlocks = 32;

// The length of a libFLAC frame's header up to its CRC-8, and the part
// after its coded number (block size and rate as coded); 0 where the
// bytes are no frame of the encoder's.
std::size_t frame_header_length(const std::uint8_t* frame, std::size_t size, std::size_t* coded,
                                std::size_t* extra) {
  if (size < 8 || frame[0] != 0xFF || (frame[1] & 0xFE) != 0xF8) return 0;
  // The coded number's length: the leading ones of its first byte.
  const std::uint8_t lead = frame[4];
  *coded = 1;
  if (lead & 0x80) {
    *coded = 0;
    while (*coded < 8 && (lead & (0x80 >> *coded))) ++*coded;
  }
  const std::uint8_t size_code = frame[2] >> 4, rate_code = frame[2] & 0x0F;
  *extra = (size_code == 6   ? 1
            : size_code == 7 ? 2
                             : 0) +
           (rate_code == 12                      ? 1
            : rate_code == 13 || rate_code == 14 ? 2
                                                 : 0);
  const std::size_t length = 4 + *coded + *extra;
  return size < length + 3 ? 0 : length;
}

// One piece's frames by libFLAC, into memory; its stream header is not
// kept, since the side's writer makes its own.
class FlacPieceEncoder : public PieceEncoder {
 public:
  explicit FlacPieceEncoder(EncodedPiece* piece) : piece_(piece) {}
  ~FlacPieceEncoder() override {
    if (encoder_) FLAC__stream_encoder_delete(encoder_);
  }

  bool start(int rate, int bits, std::string* error) {
    encoder_ = FLAC__stream_encoder_new();
    if (!encoder_) {
      *error = "out of memory";
      return false;
    }
    FLAC__stream_encoder_set_channels(encoder_, 2);
    FLAC__stream_encoder_set_bits_per_sample(encoder_, static_cast<unsigned>(bits));
    FLAC__stream_encoder_set_sample_rate(encoder_, static_cast<unsigned>(rate));
    FLAC__stream_encoder_set_compression_level(encoder_, kFlacLevel);
    FLAC__stream_encoder_set_blocksize(encoder_, kBlockSize);
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder_, &FlacPieceEncoder::on_write, nullptr, nullptr, nullptr, this);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      *error = std::string("the FLAC encoder cannot start: ") +
               FLAC__StreamEncoderInitStatusString[status];
      return false;
    }
    return true;
  }

  bool add(const std::int32_t* samples, std::size_t frames, std::string* error) override {
    piece_->samples += static_cast<std::int64_t>(frames);
    if (!FLAC__stream_encoder_process_interleaved(encoder_, samples,
                                                  static_cast<unsigned>(frames))) {
      *error = failure();
      return false;
    }
    return true;
  }

  bool finish(std::string* error) override {
    const bool ok = FLAC__stream_encoder_finish(encoder_);
    if (!ok || !error_.empty()) {
      *error = failure();
      return false;
    }
    std::size_t at = 0;
    for (std::uint32_t size : piece_->frame_bytes) {
      const std::uint8_t* frame = piece_->bytes.data() + at;
      std::size_t coded = 0, extra = 0;
      const std::size_t header = frame_header_length(frame, size, &coded, &extra);
      if (header == 0) {
        *error = "a FLAC frame of the encoder's does not read";
        return false;
      }
      // The frame ends with libFLAC's CRC-16 of all before it; the CRC has
      // no start value and no final step, so the body's own is that less
      // the header's part, without reading the body again.
      const std::size_t body = size - header - 3;
      const std::uint16_t whole =
          static_cast<std::uint16_t>(frame[size - 2] << 8 | frame[size - 1]);
      piece_->body_crcs.push_back(static_cast<std::uint16_t>(
          whole ^ flac_crc16_joined(flac_crc16(frame, header + 1), 0, body)));
      at += size;
    }
    return true;
  }

 private:
  std::string failure() const {
    if (!error_.empty()) return error_;
    return std::string("the FLAC encoder failed: ") +
           FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)];
  }

  static FLAC__StreamEncoderWriteStatus on_write(const FLAC__StreamEncoder*,
                                                 const FLAC__byte buffer[], size_t bytes,
                                                 unsigned samples, unsigned, void* data) {
    auto* self = static_cast<FlacPieceEncoder*>(data);
    // Metadata comes with no samples: the stream's header, left out.
    if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    self->piece_->bytes.insert(self->piece_->bytes.end(), buffer, buffer + bytes);
    self->piece_->frame_bytes.push_back(static_cast<std::uint32_t>(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  EncodedPiece* piece_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  std::string error_;
};

}  // namespace

bool number_flac_piece(EncodedPiece* piece, std::int64_t first_sample, std::string* error) {
  std::vector<std::uint8_t> out;
  out.reserve(piece->bytes.size() + piece->frame_bytes.size() * 4);
  std::size_t at = 0;
  std::int64_t position = first_sample, left = piece->samples;
  for (std::size_t f = 0; f < piece->frame_bytes.size(); ++f) {
    const std::uint32_t size = piece->frame_bytes[f];
    const std::uint8_t* frame = piece->bytes.data() + at;
    std::size_t coded = 0, extra = 0;
    const std::size_t old_header = at + size <= piece->bytes.size() && f < piece->body_crcs.size()
                                       ? frame_header_length(frame, size, &coded, &extra)
                                       : 0;
    if (old_header == 0) {
      *error = "a FLAC frame of the encoder's does not read";
      return false;
    }
    // The header as libFLAC coded it, its number now the frame's first
    // sample in the side (a stream of variable block sizes).
    const std::size_t start = out.size();
    out.insert(out.end(), frame, frame + 4);
    out[start + 1] = 0xF9;
    const std::string number = flac_coded_number(static_cast<std::uint64_t>(position));
    out.insert(out.end(), number.begin(), number.end());
    out.insert(out.end(), frame + 4 + coded, frame + 4 + coded + extra);
    out.push_back(flac_crc8(out.data() + start, out.size() - start));
    const std::size_t header = out.size() - start;
    const std::uint8_t* body = frame + old_header + 1;
    const std::size_t body_size = size - old_header - 3;
    const std::uint16_t crc =
        flac_crc16_joined(flac_crc16(out.data() + start, header), piece->body_crcs[f], body_size);
    out.insert(out.end(), body, body + body_size);
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    piece->frame_bytes[f] = static_cast<std::uint32_t>(out.size() - start);
    at += size;
    const std::int64_t samples = std::min<std::int64_t>(left, kBlockSize);
    position += samples;
    left -= samples;
  }
  piece->bytes = std::move(out);
  piece->numbered_from = first_sample;
  return true;
}

std::string flac_coded_number(std::uint64_t value) {
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  // n bytes hold 5n + 1 bits (n from 2 to 7).
  std::size_t n = 2;
  while (n < 7 && value >= (std::uint64_t{1} << (5 * n + 1))) ++n;
  std::string out(n, '\0');
  for (std::size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  out[0] = static_cast<char>(((0xFF00 >> n) & 0xFF) | value);
  return out;
}

std::int64_t piece_frames(int rate) {
  // libFLAC decides its adaptive stereo afresh every this many blocks
  // (0.4 s of them, at least one), counted from its stream's start.
  const auto together =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(rate * 0.4 / kBlockSize + 0.5));
  const std::int64_t blocks = (kPieceBlocks + together - 1) / together * together;
  return blocks * kBlockSize;
}

std::unique_ptr<PieceEncoder> make_flac_piece_encoder(int rate, int bits, EncodedPiece* piece,
                                                      std::string* error) {
  auto encoder = std::make_unique<FlacPieceEncoder>(piece);
  if (!encoder->start(rate, bits, error)) return nullptr;
  return encoder;
}

std::vector<FlacTrackMark> flac_track_marks(std::int64_t tone, std::int64_t lead_in,
                                            const std::vector<std::int64_t>& song_starts,
                                            std::int64_t rate) {
  std::vector<FlacTrackMark> marks;
  if (tone > 0) marks.push_back(FlacTrackMark{-1, 0});
  for (std::size_t i = 0; i < song_starts.size(); ++i) {
    FlacTrackMark mark;
    mark.start_frame = cue_frame_of_sample(song_starts[i], rate);
    if (i == 0 && lead_in > 0) mark.pregap_frame = cue_frame_of_sample(tone, rate);
    marks.push_back(mark);
  }
  return marks;
}

// --- The side's writer -----------------------------------------------------

namespace {

void put32_le(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put_be(std::string& out, std::uint64_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string block_header(int type, bool last, std::size_t size) {
  std::string h(4, '\0');
  h[0] = static_cast<char>((last ? 0x80 : 0) | type);
  h[1] = static_cast<char>(size >> 16);
  h[2] = static_cast<char>(size >> 8);
  h[3] = static_cast<char>(size);
  return h;
}

struct RateCode {
  std::uint8_t code;
  std::string extra;
};

// The frame header's code for the rate: 0 would send a decoder to
// STREAMINFO, which a stream cut at a frame lacks, so the rate is coded in
// the frame.
RateCode rate_code_of(int rate) {
  const struct {
    int rate;
    std::uint8_t code;
  } codes[] = {{88200, 1}, {176400, 2}, {192000, 3}, {8000, 4},   {16000, 5}, {22050, 6},
               {24000, 7}, {32000, 8},  {44100, 9},  {48000, 10}, {96000, 11}};
  for (const auto& c : codes) {
    if (c.rate == rate) return {c.code, ""};
  }
  if (rate % 1000 == 0 && rate / 1000 < 256)
    return {12, std::string(1, static_cast<char>(rate / 1000))};
  if (rate < 65536) return {13, {static_cast<char>(rate >> 8), static_cast<char>(rate & 0xFF)}};
  return {0, ""};
}

}  // namespace

FlacSideWriter::FlacSideWriter(int rate, int bits, const FlacLabels* labels)
    : rate_(rate),
      bits_(bits),
      labels_(labels ? *labels : FlacLabels()),
      labelled_(labels != nullptr) {
  // The cue sheet is made when the marks are known: room is kept for
  // every track with two indexes, the rest padding.
  if (labelled_) reserved_ = cuesheet_bytes(2 * cue_tracks()) + 4;
}

std::string FlacSideWriter::header(const std::vector<FlacTrackMark>* marks) const {
  std::string out = "fLaC" + stream_info();
  if (!labelled_) return out;
  out += comment_block();
  if (marks) return out + cue_and_padding(*marks);
  return out + std::string(reserved_, '\0');
}

bool FlacSideWriter::silence(std::int64_t frames, std::string*) {
  while (frames > 0) {
    // The last frame of a pause takes at least 16 samples where it can.
    std::int64_t n = std::min<std::int64_t>(frames, kBlockSize);
    if (frames > n && frames - n < 16) n -= 16;
    silent_frame(static_cast<unsigned>(n));
    frames -= n;
  }
  return true;
}

bool FlacSideWriter::place(const EncodedPiece& piece, EncodedPiece* copy,
                           const EncodedPiece** placed, std::string* error) {
  const EncodedPiece* numbered = &piece;
  if (piece.numbered_from != position_) {
    *copy = piece;
    if (!number_flac_piece(copy, position_, error)) return false;
    numbered = copy;
  }
  std::int64_t left = numbered->samples;
  for (std::uint32_t size : numbered->frame_bytes) {
    const unsigned samples = static_cast<unsigned>(std::min<std::int64_t>(left, kBlockSize));
    min_frame_ = std::min(min_frame_, size);
    max_frame_ = std::max(max_frame_, size);
    min_block_ = std::min(min_block_, samples);
    left -= samples;
  }
  if (left != 0) {
    *error = "the FLAC frames of a song do not hold its samples";
    return false;
  }
  position_ += numbered->samples;
  *placed = numbered;
  return true;
}

// The tracks of the embedded cue sheet: none past 99, which no sheet holds.
std::size_t FlacSideWriter::cue_tracks() const { return labels_.tracks <= 99 ? labels_.tracks : 0; }

// VORBIS_COMMENT: the encoder as vendor, the side's TITLE and ENCODER.
std::string FlacSideWriter::comment_block() const {
  std::string body;
  auto put = [&body](const std::string& text) {
    put32_le(body, static_cast<std::uint32_t>(text.size()));
    body += text;
  };
  put(labels_.encoder);
  put32_le(body, 2);
  put("TITLE=" + labels_.title);
  put("ENCODER=" + labels_.encoder);
  return block_header(4, false, body.size()) + body;
}

// A CUESHEET block's size for cue_tracks() tracks and a lead-out holding
// `indexes` index points in all.
std::size_t FlacSideWriter::cuesheet_bytes(std::size_t indexes) const {
  return 4 + 396 + 36 * (cue_tracks() + 1) + 12 * indexes;
}

// The CUESHEET of the marks, as a CD's where the side is at 44.1 kHz (its
// offsets then whole CD frames of 588 samples), and PADDING, the last
// block, to fill the room kept.
std::string FlacSideWriter::cue_and_padding(const std::vector<FlacTrackMark>& marks) const {
  const bool cd = rate_ == 44100;
  auto sample_of = [this](std::int64_t frame) {
    return static_cast<std::uint64_t>(frame * rate_ / 75);
  };
  std::string body(128, '\0');  // no catalog number
  put_be(body, cd ? 88200 : 0, 8);
  body += static_cast<char>(cd ? 0x80 : 0);
  body.append(258, '\0');
  const std::size_t tracks = std::min(cue_tracks(), marks.size());
  body += static_cast<char>(tracks + 1);
  for (std::size_t t = 0; t < tracks; ++t) {
    const FlacTrackMark& mark = marks[t];
    const bool pregap = mark.pregap_frame >= 0 && mark.pregap_frame < mark.start_frame;
    const std::uint64_t offset = sample_of(pregap ? mark.pregap_frame : mark.start_frame);
    put_be(body, offset, 8);
    body += static_cast<char>(t + 1);
    body.append(12 + 14, '\0');  // no ISRC; audio, no pre-emphasis
    body += static_cast<char>(pregap ? 2 : 1);
    if (pregap) {
      put_be(body, 0, 8);
      body += '\0';
      body.append(3, '\0');
    }
    put_be(body, sample_of(mark.start_frame) - offset, 8);
    body += '\1';
    body.append(3, '\0');
  }
  put_be(body, static_cast<std::uint64_t>(position_), 8);
  body += static_cast<char>(cd ? 170 : 255);
  body.append(12 + 14, '\0');
  body += '\0';
  std::string out = block_header(5, false, body.size()) + body;
  const std::size_t padding = reserved_ - out.size() - 4;
  out += block_header(1, true, padding);
  out.append(padding, '\0');
  return out;
}

// STREAMINFO, the last metadata block unless labels follow: the sizes
// seen, the sample count, no MD5.
std::string FlacSideWriter::stream_info() const {
  std::uint8_t b[38] = {static_cast<std::uint8_t>(labelled_ ? 0x00 : 0x80), 0, 0, 34};
  const unsigned min_block = std::max(16u, std::min(min_block_, kBlockSize));
  b[4] = static_cast<std::uint8_t>(min_block >> 8);
  b[5] = static_cast<std::uint8_t>(min_block);
  b[6] = static_cast<std::uint8_t>(kBlockSize >> 8);
  b[7] = static_cast<std::uint8_t>(kBlockSize);
  const std::uint32_t min_frame = min_frame_ == ~0u ? 0 : min_frame_;
  for (int i = 0; i < 3; ++i) {
    b[8 + i] = static_cast<std::uint8_t>(min_frame >> (16 - 8 * i));
    b[11 + i] = static_cast<std::uint8_t>(max_frame_ >> (16 - 8 * i));
  }
  const std::uint64_t rate = static_cast<std::uint64_t>(rate_);
  const std::uint64_t total = static_cast<std::uint64_t>(position_);
  // 20 bits of rate, 3 of channels - 1, 5 of bits - 1, 36 of samples.
  const std::uint64_t packed = rate << 44 | std::uint64_t{1} << 41 |
                               static_cast<std::uint64_t>(bits_ - 1) << 36 |
                               (total & 0xFFFFFFFFFULL);
  for (int i = 0; i < 8; ++i) b[14 + i] = static_cast<std::uint8_t>(packed >> (56 - 8 * i));
  return std::string(reinterpret_cast<const char*>(b), sizeof b);
}

// A frame of `samples` zeros: two CONSTANT subframes.
void FlacSideWriter::silent_frame(unsigned samples) {
  const RateCode rate = rate_code_of(rate_);
  std::string header = {static_cast<char>(0xFF), static_cast<char>(0xF9),
                        static_cast<char>(0x70 | rate.code),
                        static_cast<char>(0x10 | (bits_ == 16 ? 0x08 : 0x0C))};
  header += flac_coded_number(static_cast<std::uint64_t>(position_));
  header += static_cast<char>((samples - 1) >> 8);
  header += static_cast<char>((samples - 1) & 0xFF);
  header += rate.extra;
  header += static_cast<char>(
      flac_crc8(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
  std::vector<std::uint8_t> frame(header.begin(), header.end());
  // Each subframe: a byte of its type (CONSTANT, no wasted bits) and the
  // value in the sample's bits, all zero.
  frame.insert(frame.end(), 2 * (1 + bits_ / 8), 0);
  const std::uint16_t crc = flac_crc16(frame.data(), frame.size());
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  pending_.insert(pending_.end(), frame.begin(), frame.end());
  min_frame_ = std::min<std::uint32_t>(min_frame_, static_cast<std::uint32_t>(frame.size()));
  max_frame_ = std::max<std::uint32_t>(max_frame_, static_cast<std::uint32_t>(frame.size()));
  min_block_ = std::min(min_block_, samples);
  position_ += samples;
}

// --- The side as its samples come ------------------------------------------

FlacSideStream::FlacSideStream(int rate, int bits, const FlacLabels* labels)
    : rate_(rate), bits_(bits), writer_(rate, bits, labels) {}

FlacSideStream::~FlacSideStream() = default;

bool FlacSideStream::add(const std::int32_t* samples, std::size_t frames, std::string* error) {
  const std::int64_t size = piece_frames(rate_);
  while (frames > 0) {
    if (!piece_) {
      piece_ = std::make_unique<EncodedPiece>();
      encoder_ = make_flac_piece_encoder(rate_, bits_, piece_.get(), error);
      if (!encoder_) {
        piece_.reset();
        return false;
      }
    }
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::int64_t>(frames, size - piece_->samples));
    if (!encoder_->add(samples, n, error)) return false;
    samples += 2 * n;
    frames -= n;
    if (piece_->samples == size && !end_piece(error)) return false;
  }
  return true;
}

bool FlacSideStream::end_piece(std::string* error) {
  std::unique_ptr<EncodedPiece> piece = std::move(piece_);
  std::unique_ptr<PieceEncoder> encoder = std::move(encoder_);
  if (!encoder->finish(error)) return false;
  EncodedPiece copy;
  const EncodedPiece* placed = nullptr;
  if (!writer_.place(*piece, &copy, &placed, error)) return false;
  std::vector<std::uint8_t>& out = writer_.pending();
  out.insert(out.end(), placed->bytes.begin(), placed->bytes.end());
  return true;
}

bool FlacSideStream::cut(std::string* error) { return !piece_ || end_piece(error); }

bool FlacSideStream::silence(std::int64_t frames, std::string* error) {
  return cut(error) && writer_.silence(frames, error);
}

}  // namespace reelcalc
