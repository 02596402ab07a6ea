/*
 * Encodes songs into spool files and joins those spools into one FLAC or WAV side. A song encoder
 * fills a SpooledSong with bytes and counts; after its finish, a sink copies the spool to the
 * side's end, and the sink makes the pauses itself. WAV spools are copied as they are, while each
 * FLAC frame gets a new number and new checksums from a running position that songs and pauses
 * share. Both sinks write a provisional header when made, and their finish seeks back to overwrite
 * it with the real sizes, so the output must be seekable and begin at offset 0.
 */
#include "audio/side_sink.h"

#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "port/write_all.h"

namespace reelcalc {
namespace {

// Counted in stereo frames: WAV silence goes out in pieces of at most this many.
constexpr std::size_t kChunk = 4096;
// FLAC frames of this many samples; the last of a song or a pause shorter.
constexpr unsigned kBlockSize = 4096;

// The result of write_all is taken as an errno value, with 0 for success, and turned into text
// here.
bool write_bytes(int fd, const void* bytes, std::size_t size, std::string* error) {
  const int failure = write_all(fd, std::string_view(static_cast<const char*>(bytes), size));
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

// Reads exactly size bytes or fails. pread takes its own offset, so the file position that the
// encoder left at the spool's end does not matter.
bool read_at(int fd, void* bytes, std::size_t size, off_t at, std::string* error) {
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd, static_cast<char*>(bytes) + got, size - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // Zero is the end of the file, a failure here because callers ask only for bytes that were
    // counted when written.
    if (n <= 0) {
      *error = std::string("cannot read back a spool file: ") +
               (n < 0 ? std::strerror(errno) : "it is shorter than written");
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The CRC-16 of each single byte, so that flac_crc16 needs one lookup a byte instead of eight
// shifts. It is built on first use, once even if threads meet here. Entry 1, for example, is
// shifted up to 0x8000 and then past the top, which leaves 0x8005.
const std::array<std::uint16_t, 256>& crc16_table() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
      std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
      for (int b = 0; b < 8; ++b)
        crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
      t[i] = crc;
    }
    return t;
  }();
  return table;
}

// --- WAV -------------------------------------------------------------------

class PcmSongEncoder : public SongEncoder {
 public:
  // The song is borrowed, not owned, and must outlive the encoder. bytes_ is 2 or 3, for 16 or 24
  // bits.
  PcmSongEncoder(int bits, SpooledSong* song) : bytes_(bits / 8), song_(song) {}
  bool add(const std::int32_t* samples, std::size_t frames, std::string* error) override {
    buffer_.resize(frames * 2 * static_cast<std::size_t>(bytes_));
    unsigned char* p = buffer_.data();
    for (std::size_t i = 0; i < frames * 2; ++i) {
      // The unsigned copy keeps the two's complement bits, and the low byte goes first: -2 becomes
      // FE FF at 16 bits and FE FF FF at 24. Higher bytes are dropped, so the samples must already
      // fit the side's bits.
      const std::uint32_t v = static_cast<std::uint32_t>(samples[i]);
      for (int b = 0; b < bytes_; ++b) *p++ = static_cast<unsigned char>(v >> (8 * b));
    }
    song_->samples += static_cast<std::int64_t>(frames);
    return write_bytes(song_->fd, buffer_.data(), buffer_.size(), error);
  }
  // Each add has written its own samples, so nothing is pending.
  bool finish(std::string*) override { return true; }

 private:
  int bytes_;
  SpooledSong* song_;
  std::vector<unsigned char> buffer_;
};

// Low byte first whatever the machine's own order, as RIFF fields need.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

class WavSink : public SideSink {
 public:
  WavSink(int fd, int rate, int bits) : fd_(fd), rate_(rate), bytes_(bits / 8) {}

  // The data size is not known yet; this takes up the 44 bytes that finish overwrites.
  bool start(std::string* error) { return write_header(0, error); }

  bool silence(std::int64_t frames, std::string* error) override {
    const std::vector<char> zeros(kChunk * 2 * static_cast<std::size_t>(bytes_), 0);
    while (frames > 0) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(frames, kChunk));
      if (!append(zeros.data(), n * 2 * static_cast<std::size_t>(bytes_), error)) return false;
      frames -= static_cast<std::int64_t>(n);
    }
    return true;
  }

  bool song(const SpooledSong& song, std::string* error) override {
    std::vector<char> buffer(kChunk * 16);
    // The length comes from the sample count and not from the file, so a spool that is too short
    // fails in read_at instead of shortening the song.
    const std::uint64_t total = static_cast<std::uint64_t>(song.samples) * 2 * bytes_;
    for (std::uint64_t at = 0; at < total;) {
      // A piece may end in the middle of a 24-bit sample; that does no harm, since the bytes are
      // joined again unchanged.
      const std::size_t n =
          static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), total - at));
      if (!read_at(song.fd, buffer.data(), n, static_cast<off_t>(at), error) ||
          !append(buffer.data(), n, error))
        return false;
      at += n;
    }
    return true;
  }

  bool finish(std::string* error) override {
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
      *error = std::strerror(errno);
      return false;
    }
    return write_header(data_bytes_, error);
  }

 private:
  bool append(const char* bytes, std::size_t size, std::string* error) {
    data_bytes_ += size;
    // The RIFF size field has 32 bits and holds 36 more than the data, so the data must stay 36
    // bytes below the field's maximum. At 44100 Hz and 16 bits, 176400 bytes a second, that is
    // about 6 hours 45 minutes. The check comes before the write, so the piece that would pass the
    // limit is not written.
    if (data_bytes_ > 0xFFFFFFFFULL - 36) {
      *error = "the side is too long for a WAV file";
      return false;
    }
    return write_bytes(fd_, bytes, size, error);
  }

  // The header has the same length for every data size, which lets finish write it over the first
  // one without touching the samples.
  bool write_header(std::uint64_t data_bytes, std::string* error) {
    const std::uint32_t block = static_cast<std::uint32_t>(2 * bytes_);
    std::string header = "RIFF";
    // 36 is what follows this field before the samples: 4 bytes of WAVE, 24 of the fmt chunk and 8
    // that open the data chunk.
    put32(header, static_cast<std::uint32_t>(36 + data_bytes));
    header += "WAVEfmt ";
    put32(header, 16);
    put16(header, 1);  // PCM
    put16(header, 2);
    put32(header, static_cast<std::uint32_t>(rate_));
    put32(header, static_cast<std::uint32_t>(rate_) * block);
    put16(header, block);
    put16(header, static_cast<std::uint32_t>(bytes_ * 8));
    header += "data";
    put32(header, static_cast<std::uint32_t>(data_bytes));
    return write_bytes(fd_, header.data(), header.size(), error);
  }

  int fd_;
  int rate_;
  int bytes_;
  std::uint64_t data_bytes_ = 0;
};

// --- FLAC ------------------------------------------------------------------

// One song's frames by libFLAC, into its spool; its stream header is not
// kept, since the side's writer makes its own.
class FlacSongEncoder : public SongEncoder {
 public:
  explicit FlacSongEncoder(SpooledSong* song) : song_(song) {}
  ~FlacSongEncoder() override {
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
    // FlacSink::song works out each frame's sample count from this same constant, so the two must
    // agree.
    FLAC__stream_encoder_set_blocksize(encoder_, kBlockSize);
    // The callbacks left null are seek, tell and metadata: libFLAC then writes only forward, and
    // the frames lie in the spool in order.
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder_, &FlacSongEncoder::on_write, nullptr, nullptr, nullptr, this);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      *error = std::string("the FLAC encoder cannot start: ") +
               FLAC__StreamEncoderInitStatusString[status];
      return false;
    }
    return true;
  }

  // A true result does not mean that the samples are in the spool yet: libFLAC gathers whole
  // blocks and calls on_write from inside this call or finish.
  bool add(const std::int32_t* samples, std::size_t frames, std::string* error) override {
    song_->samples += static_cast<std::int64_t>(frames);
    if (!FLAC__stream_encoder_process_interleaved(encoder_, samples,
                                                  static_cast<unsigned>(frames))) {
      *error = failure();
      return false;
    }
    return true;
  }

  bool finish(std::string* error) override {
    // This encodes the last, shorter block, so frame_bytes is complete only after it.
    const bool ok = FLAC__stream_encoder_finish(encoder_);
    if (!ok || !error_.empty()) {
      *error = failure();
      return false;
    }
    return true;
  }

 private:
  // A write error kept by on_write comes first, since it gives the system's reason where libFLAC
  // knows only that its callback failed.
  std::string failure() const {
    if (!error_.empty()) return error_;
    return std::string("the FLAC encoder failed: ") +
           FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)];
  }

  static FLAC__StreamEncoderWriteStatus on_write(const FLAC__StreamEncoder*,
                                                 const FLAC__byte buffer[], size_t bytes,
                                                 unsigned samples, unsigned, void* data) {
    auto* self = static_cast<FlacSongEncoder*>(data);
    // Metadata comes with no samples: the stream's header, left out.
    if (samples == 0) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    // The error goes into error_ because the callback has no other way to return text; the add or
    // finish that led here reports it.
    if (!write_bytes(self->song_->fd, buffer, bytes, &self->error_))
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    // libFLAC hands over one whole frame a call, so these sizes are the frame boundaries the sink
    // later reads by.
    self->song_->frame_bytes.push_back(static_cast<std::uint32_t>(bytes));
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  SpooledSong* song_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  std::string error_;
};

class FlacSink : public SideSink {
 public:
  FlacSink(int fd, int rate, int bits) : fd_(fd), rate_(rate), bits_(bits) {}

  bool start(std::string* error) { return write_bytes(fd_, "fLaC", 4, error) && write_info(error); }

  bool silence(std::int64_t frames, std::string* error) override {
    while (frames > 0) {
      // The last frame of a pause takes at least 16 samples where it can.
      std::int64_t n = std::min<std::int64_t>(frames, kBlockSize);
      // For 4100 samples, a full frame would leave 4; taking 4080 instead leaves 20.
      if (frames > n && frames - n < 16) n -= 16;
      if (!silent_frame(static_cast<unsigned>(n), error)) return false;
      frames -= n;
    }
    return true;
  }

  bool song(const SpooledSong& song, std::string* error) override {
    off_t at = 0;
    // A song of 10000 samples is read as frames of 4096, 4096 and 1808, which brings this to 0.
    std::int64_t left = song.samples;
    for (std::uint32_t size : song.frame_bytes) {
      frame_.resize(size);
      if (!read_at(song.fd, frame_.data(), size, at, error)) return false;
      at += size;
      // libFLAC numbers its frames from the song's start by the block
      // size; the side's frames are numbered by their first sample.
      const unsigned samples = static_cast<unsigned>(std::min<std::int64_t>(left, kBlockSize));
      if (!renumbered(samples, error)) return false;
      left -= samples;
    }
    if (left != 0) {
      *error = "the FLAC frames of a song do not hold its samples";
      return false;
    }
    return true;
  }

  bool finish(std::string* error) override {
    // Past the 4 bytes of "fLaC", to the block that start wrote with the same length.
    if (::lseek(fd_, 4, SEEK_SET) < 0) {
      *error = std::strerror(errno);
      return false;
    }
    return write_info(error);
  }

 private:
  // STREAMINFO, the last metadata block: the sizes seen, the sample count,
  // no MD5.
  bool write_info(std::string* error) {
    // The first byte marks the last metadata block, of type STREAMINFO; the next three give its
    // length, 34 bytes.
    std::uint8_t b[38] = {0x80, 0, 0, 34};
    // Before any frame, min_block_ is at its largest and this gives kBlockSize. A song that ends
    // in a frame of 5 samples gives 16, the least that FLAC lets this field hold.
    const unsigned min_block = std::max(16u, std::min(min_block_, kBlockSize));
    b[4] = static_cast<std::uint8_t>(min_block >> 8);
    b[5] = static_cast<std::uint8_t>(min_block);
    b[6] = static_cast<std::uint8_t>(kBlockSize >> 8);
    b[7] = static_cast<std::uint8_t>(kBlockSize);
    // 0 stands for an unknown size, which is the case when start writes the block.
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
    // High byte first, into bytes 14 to 21. The 16 bytes after them stay zero, FLAC's mark for an
    // MD5 that was not computed.
    for (int i = 0; i < 8; ++i) b[14 + i] = static_cast<std::uint8_t>(packed >> (56 - 8 * i));
    return write_bytes(fd_, b, sizeof b, error);
  }

  // frame_ holds a frame of libFLAC's with `samples` samples: its number
  // is replaced by the side's sample number, its checksums made again.
  bool renumbered(unsigned samples, std::string* error) {
    // A frame opens with the sync code, 0xFF and then 0xF8 or 0xF9; the last bit tells fixed block
    // sizes from variable ones.
    if (frame_.size() < 8 || frame_[0] != 0xFF || (frame_[1] & 0xFE) != 0xF8) {
      *error = "a FLAC frame of the encoder's does not read";
      return false;
    }
    // The coded number's length: the leading ones of its first byte.
    const std::uint8_t lead = frame_[4];
    // A first byte below 0x80 is the whole number. Otherwise 0xC4, for example, starts with two
    // ones, so the number takes 2 bytes.
    std::size_t coded = 1;
    if (lead & 0x80) {
      coded = 0;
      while (coded < 8 && (lead & (0x80 >> coded))) ++coded;
    }
    // The header after the number up to its CRC-8: block size and rate
    // as libFLAC coded them.
    const std::uint8_t size_code = frame_[2] >> 4, rate_code = frame_[2] & 0x0F;
    // Size codes 6 and 7 put the block size in 1 or 2 bytes after the number, and rate codes 12 to
    // 14 do the same for the rate. Those bytes belong to the codes in byte 2 and must be carried
    // over with them.
    std::size_t extra = (size_code == 6   ? 1
                         : size_code == 7 ? 2
                                          : 0) +
                        (rate_code == 12                      ? 1
                         : rate_code == 13 || rate_code == 14 ? 2
                                                              : 0);
    const std::size_t old_header = 4 + coded + extra;
    // At least the CRC-8 and the two bytes of CRC-16 must follow, or the copy below would run
    // backwards.
    if (frame_.size() < old_header + 3) {
      *error = "a FLAC frame of the encoder's does not read";
      return false;
    }
    std::string header(reinterpret_cast<const char*>(frame_.data()), 4);
    // Marks variable block sizes. Without this bit a decoder would take the number for a frame
    // count and not for a sample's place.
    header[1] = static_cast<char>(0xF9);
    header += flac_coded_number(static_cast<std::uint64_t>(position_));
    header.append(reinterpret_cast<const char*>(frame_.data()) + 4 + coded, extra);
    header += static_cast<char>(
        flac_crc8(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
    out_.assign(header.begin(), header.end());
    // From after the old CRC-8 up to the old CRC-16. The subframes start on a whole byte, so they
    // move unchanged even when the new number is longer than the old one.
    out_.insert(out_.end(), frame_.begin() + static_cast<std::ptrdiff_t>(old_header + 1),
                frame_.end() - 2);
    return emit(samples, error);
  }

  // A frame of `samples` zeros: two CONSTANT subframes.
  bool silent_frame(unsigned samples, std::string* error) {
    const RateCode rate = rate_code_of(rate_);
    // In byte 2, 0x70 says that a 16-bit block size follows the number. In byte 3, 0x10 means two
    // channels coded independently, and 0x08 or 0x0C means 16 or 24 bits.
    std::string header = {static_cast<char>(0xFF), static_cast<char>(0xF9),
                          static_cast<char>(0x70 | rate.code),
                          static_cast<char>(0x10 | (bits_ == 16 ? 0x08 : 0x0C))};
    header += flac_coded_number(static_cast<std::uint64_t>(position_));
    // The size is stored less one: 4096 samples go out as 0F FF. The order is fixed by the format:
    // number, block size, rate, then the CRC-8 over all of them.
    header += static_cast<char>((samples - 1) >> 8);
    header += static_cast<char>((samples - 1) & 0xFF);
    header += rate.extra;
    header += static_cast<char>(
        flac_crc8(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
    out_.assign(header.begin(), header.end());
    // Each subframe: a byte of its type (CONSTANT, no wasted bits) and the
    // value in the sample's bits, all zero.
    out_.insert(out_.end(), 2 * (1 + bits_ / 8), 0);
    return emit(samples, error);
  }

  // code fills the low half of the header's byte 2; extra holds the bytes that go just before the
  // CRC-8, if the code calls for any.
  struct RateCode {
    std::uint8_t code;
    std::string extra;
  };
  // The frame header's code for the rate: 0 would send a decoder to
  // STREAMINFO, which a stream cut at a frame lacks, so the rate is coded
  // in the frame.
  static RateCode rate_code_of(int rate) {
    const struct {
      int rate;
      std::uint8_t code;
    } codes[] = {{88200, 1}, {176400, 2}, {192000, 3}, {8000, 4},   {16000, 5}, {22050, 6},
                 {24000, 7}, {32000, 8},  {44100, 9},  {48000, 10}, {96000, 11}};
    for (const auto& c : codes) {
      if (c.rate == rate) return {c.code, ""};
    }
    // Code 12 takes the rate in kHz in one byte, so 12000 gives 12. Code 13 takes it in Hz in two
    // bytes, high byte first, so 11025 gives 2B 11.
    if (rate % 1000 == 0 && rate / 1000 < 256)
      return {12, std::string(1, static_cast<char>(rate / 1000))};
    if (rate < 65536) return {13, {static_cast<char>(rate >> 8), static_cast<char>(rate & 0xFF)}};
    return {0, ""};
  }

  // Ends out_ with its CRC-16 and writes it.
  bool emit(unsigned samples, std::string* error) {
    // Taken over the whole frame, the header's CRC-8 included, so it must come after everything
    // else is in place.
    const std::uint16_t crc = flac_crc16(out_.data(), out_.size());
    out_.push_back(static_cast<std::uint8_t>(crc >> 8));
    out_.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    // The sizes count the CRC-16 too, so they are taken after it is added.
    min_frame_ = std::min<std::uint32_t>(min_frame_, static_cast<std::uint32_t>(out_.size()));
    max_frame_ = std::max<std::uint32_t>(max_frame_, static_cast<std::uint32_t>(out_.size()));
    min_block_ = std::min(min_block_, samples);
    // Moves on only now, since this frame's header was made with the place of its own first
    // sample.
    position_ += samples;
    return write_bytes(fd_, out_.data(), out_.size(), error);
  }

  int fd_;
  int rate_;
  int bits_;
  // The side's samples so far, and so the number of the next frame.
  std::int64_t position_ = 0;
  // The minimums start at the largest value, so that the first frame replaces them.
  unsigned min_block_ = ~0u;
  std::uint32_t min_frame_ = ~0u, max_frame_ = 0;
  std::vector<std::uint8_t> frame_, out_;
};

}  // namespace

// A header is only a few bytes long, so this goes bit by bit, without a table.
std::uint8_t flac_crc8(const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int b = 0; b < 8; ++b)
      crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

std::uint16_t flac_crc16(const std::uint8_t* bytes, std::size_t size) {
  const std::array<std::uint16_t, 256>& table = crc16_table();
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < size; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ table[(crc >> 8) ^ bytes[i]]);
  return crc;
}

// For 44100, n stops at 3, since 2 bytes hold 11 bits and 3 hold 16; the result is EA B1 84.
std::string flac_coded_number(std::uint64_t value) {
  if (value < 0x80) return std::string(1, static_cast<char>(value));
  // n bytes hold 5n + 1 bits (n from 2 to 7).
  std::size_t n = 2;
  while (n < 7 && value >= (std::uint64_t{1} << (5 * n + 1))) ++n;
  std::string out(n, '\0');
  // Filled from the end, six bits a byte, each marked with 10 in its top bits.
  for (std::size_t i = n - 1; i > 0; --i) {
    out[i] = static_cast<char>(0x80 | (value & 0x3F));
    value >>= 6;
  }
  // n leading ones and a zero, then the bits that are left: for n = 3, 0xE0 with 10 from the
  // example gives EA.
  out[0] = static_cast<char>(((0xFF00 >> n) & 0xFF) | value);
  return out;
}

std::unique_ptr<SongEncoder> make_song_encoder(SideFormat format, int rate, int bits,
                                               SpooledSong* song, std::string* error) {
  if (format == SideFormat::kWav) return std::make_unique<PcmSongEncoder>(bits, song);
  auto encoder = std::make_unique<FlacSongEncoder>(song);
  // On failure the encoder is destroyed here, and its destructor frees what libFLAC allocated.
  if (!encoder->start(rate, bits, error)) return nullptr;
  return encoder;
}

std::unique_ptr<SideSink> make_side_sink(SideFormat format, int fd, int rate, int bits,
                                         std::string* error) {
  if (format == SideFormat::kFlac) {
    auto sink = std::make_unique<FlacSink>(fd, rate, bits);
    // Starting writes the provisional header at once, so fd must stand at the file's start when
    // the sink is made.
    if (!sink->start(error)) return nullptr;
    return sink;
  }
  auto sink = std::make_unique<WavSink>(fd, rate, bits);
  if (!sink->start(error)) return nullptr;
  return sink;
}

}  // namespace reelcalc
