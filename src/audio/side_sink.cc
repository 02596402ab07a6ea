/*
 * Builds a side's audio file, WAV or FLAC, from pieces encoded in memory. The piece encoders only
 * fill an EncodedPiece and never touch the file, so workers can run them side by side, while a
 * sink owns the order of the bytes in the file. A sink writes a provisional header when it is
 * made, silence and pieces then go in at the handle's position, and finish goes back to the start
 * to write the real header over the first. So finish comes last, and the calls before it must
 * follow the order of the side.
 */
#include "audio/side_sink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "audio/wav_header.h"
#include "port/env.h"

namespace reelcalc {
namespace {

// Frames of zeros per WAV write: 4096 stereo frames are 16384 bytes at 16 bits and 24576 at 24.
constexpr std::size_t kChunk = 4096;

// The side's file: a handle of an environment.
struct SideFile {
  // Borrowed, and kept for as long as the sink lives, so the environment must outlive it.
  Env* env;
  int handle;
};

bool write_bytes(const SideFile& file, const void* bytes, std::size_t size, std::string* error) {
  const int failure =
      file.env->write_all(file.handle, std::string_view(static_cast<const char*>(bytes), size));
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

// --- WAV -------------------------------------------------------------------

class PcmPieceEncoder : public PieceEncoder {
 public:
  PcmPieceEncoder(int bits, EncodedPiece* piece) : bytes_(bits / 8), piece_(piece) {}
  bool add(const std::int32_t* samples, std::size_t frames, std::string*) override {
    std::vector<std::uint8_t>& out = piece_->bytes;
    std::size_t at = out.size();
    out.resize(at + frames * 2 * static_cast<std::size_t>(bytes_));
    // Taken after the resize, which may move the bytes.
    std::uint8_t* p = out.data() + at;
    // Little-endian, each size its own loop, which the compiler makes
    // into whole vectors.
    if (bytes_ == 2) {
      for (std::size_t i = 0; i < frames * 2; ++i) {
        // Unsigned keeps the bit pattern of a negative sample: -2 becomes 0xFFFFFFFE and is stored
        // as FE FF.
        const std::uint32_t v = static_cast<std::uint32_t>(samples[i]);
        p[2 * i] = static_cast<std::uint8_t>(v);
        p[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
      }
    } else {
      for (std::size_t i = 0; i < frames * 2; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(samples[i]);
        // Here p itself moves on, three bytes a sample at 24 bits, with the top byte of v dropped.
        for (int b = 0; b < bytes_; ++b) *p++ = static_cast<std::uint8_t>(v >> (8 * b));
      }
    }
    // Counts stereo frames, not single values.
    piece_->samples += static_cast<std::int64_t>(frames);
    return true;
  }
  // Nothing is held back between calls to add, so there is no remainder to write.
  bool finish(std::string*) override { return true; }

 private:
  int bytes_;
  EncodedPiece* piece_;
};

class WavSink : public SideSink {
 public:
  WavSink(SideFile file, int rate, int bits) : file_(file), rate_(rate), bytes_(bits / 8) {}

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

  bool piece(const EncodedPiece& piece, std::string* error) override {
    return append(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size(), error);
  }

  bool rewritable() const override { return true; }

  // The frame counts from the start of the side, tone and lead-in included. At 16 bits frame 1000
  // lies at 44 + 1000 * 2 * 2 = 4044, past the 44-byte header. data_bytes_ stays as it is, because
  // the replaced bytes were counted when first appended.
  bool rewrite(std::int64_t frame, const EncodedPiece& piece, std::string* error) override {
    const int failure = file_.env->write_at(
        file_.handle,
        std::string_view(reinterpret_cast<const char*>(piece.bytes.data()), piece.bytes.size()),
        static_cast<std::uint64_t>(44 + frame * 2 * bytes_));
    if (failure != 0) {
      *error = std::strerror(failure);
      return false;
    }
    return true;
  }

  bool finish(const std::vector<FlacTrackMark>&, std::string* error) override {
    if (const int failure = file_.env->seek(file_.handle, 0)) {
      *error = std::strerror(failure);
      return false;
    }
    return write_header(data_bytes_, error);
  }

 private:
  bool append(const char* bytes, std::size_t size, std::string* error) {
    data_bytes_ += size;
    // The RIFF size field has 32 bits and covers the data plus 36 header bytes. Checking before
    // the write refuses the side at the append that would pass the limit, about 6 hours 45 minutes
    // at 44100 Hz and 16 bits.
    if (data_bytes_ > 0xFFFFFFFFULL - 36) {
      *error = "the side is too long for a WAV file";
      return false;
    }
    return write_bytes(file_, bytes, size, error);
  }

  bool write_header(std::uint64_t data_bytes, std::string* error) {
    const std::string header = wav_header(data_bytes, rate_, bytes_);
    return write_bytes(file_, header.data(), header.size(), error);
  }

  SideFile file_;
  int rate_;
  int bytes_;
  std::uint64_t data_bytes_ = 0;
};

// --- FLAC ------------------------------------------------------------------

// The side's FLAC writer (audio/flac_side) into the file: its header's
// place first, the frames as they come, the header at its place at the end.
class FlacSink : public SideSink {
 public:
  FlacSink(SideFile file, int rate, int bits, const FlacLabels* labels)
      : file_(file), writer_(rate, bits, labels) {}

  bool start(std::string* error) {
    // Without marks this only holds the place; the header from finish must have the same length,
    // or it would run into the frames.
    const std::string header = writer_.header(nullptr);
    return write_bytes(file_, header.data(), header.size(), error);
  }

  bool silence(std::int64_t frames, std::string* error) override {
    if (!writer_.silence(frames, error)) return false;
    // Below the threshold the silence stays in memory, and a later flush writes it.
    return writer_.pending().size() < kBufferBytes || flush(error);
  }

  bool piece(const EncodedPiece& piece, std::string* error) override {
    EncodedPiece copy;
    const EncodedPiece* placed = nullptr;
    // The flush comes before the piece's own bytes, so that silence gathered earlier stays ahead
    // of it in the file.
    return writer_.place(piece, &copy, &placed, error) && flush(error) &&
           write_bytes(file_, placed->bytes.data(), placed->bytes.size(), error);
  }

  bool finish(const std::vector<FlacTrackMark>& marks, std::string* error) override {
    // Silence still pending, such as the lead-out, must go out before the seek, or it would land
    // over the start of the file.
    if (!flush(error)) return false;
    if (const int failure = file_.env->seek(file_.handle, 0)) {
      *error = std::strerror(failure);
      return false;
    }
    const std::string header = writer_.header(&marks);
    return write_bytes(file_, header.data(), header.size(), error);
  }

 private:
  bool flush(std::string* error) {
    std::vector<std::uint8_t>& pending = writer_.pending();
    const bool ok = write_bytes(file_, pending.data(), pending.size(), error);
    // Emptied even when the write failed, so a failed flush cannot be tried again.
    pending.clear();
    return ok;
  }

  // Silent frames gathered before they are written: few, large writes.
  static constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

  SideFile file_;
  FlacSideWriter writer_;
};

}  // namespace

// The encoder keeps the piece pointer, so the piece must outlive it.
std::unique_ptr<PieceEncoder> make_piece_encoder(SideFormat format, int rate, int bits,
                                                 EncodedPiece* piece, std::string* error) {
  if (format == SideFormat::kWav) return std::make_unique<PcmPieceEncoder>(bits, piece);
  return make_flac_piece_encoder(rate, bits, piece, error);
}

std::unique_ptr<SideSink> make_side_sink(SideFormat format, Env& env, int handle, int rate,
                                         int bits, const FlacLabels* labels, std::string* error) {
  const SideFile file{&env, handle};
  if (format == SideFormat::kFlac) {
    auto sink = std::make_unique<FlacSink>(file, rate, bits, labels);
    if (!sink->start(error)) return nullptr;
    return sink;
  }
  auto sink = std::make_unique<WavSink>(file, rate, bits);
  if (!sink->start(error)) return nullptr;
  return sink;
}

}  // namespace reelcalc
