#include "audio/side_sink.h"

#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "port/write_all.h"

namespace reelcalc {
namespace {

std::string system_error() { return std::strerror(errno); }

// Whole buffers written to fd.
bool write_bytes(int fd, const void* bytes, std::size_t size, std::string* error) {
  const int failure = write_all(fd, std::string_view(static_cast<const char*>(bytes), size));
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

class FlacSink : public SideSink {
 public:
  FlacSink(int fd) : fd_(fd) {}
  ~FlacSink() override {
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
    const FLAC__StreamEncoderInitStatus status = FLAC__stream_encoder_init_stream(
        encoder_, &FlacSink::on_write, &FlacSink::on_seek, &FlacSink::on_tell, nullptr, this);
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
      *error = std::string("the FLAC encoder cannot start: ") +
               FLAC__StreamEncoderInitStatusString[status];
      return false;
    }
    return true;
  }

  bool write(const std::int32_t* samples, std::size_t frames, std::string* error) override {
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
    return true;
  }

 private:
  std::string failure() const {
    if (!error_.empty()) return error_;
    return std::string("the FLAC encoder failed: ") +
           FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder_)];
  }

  static FLAC__StreamEncoderWriteStatus on_write(const FLAC__StreamEncoder*,
                                                 const FLAC__byte buffer[], size_t bytes, unsigned,
                                                 unsigned, void* data) {
    auto* self = static_cast<FlacSink*>(data);
    if (!write_bytes(self->fd_, buffer, bytes, &self->error_))
      return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
  }

  static FLAC__StreamEncoderSeekStatus on_seek(const FLAC__StreamEncoder*, FLAC__uint64 offset,
                                               void* data) {
    auto* self = static_cast<FlacSink*>(data);
    if (::lseek(self->fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
      return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
  }

  static FLAC__StreamEncoderTellStatus on_tell(const FLAC__StreamEncoder*, FLAC__uint64* offset,
                                               void* data) {
    auto* self = static_cast<FlacSink*>(data);
    const off_t at = ::lseek(self->fd_, 0, SEEK_CUR);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

  int fd_;
  FLAC__StreamEncoder* encoder_ = nullptr;
  std::string error_;
};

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

  bool start(std::string* error) { return write_header(0, error); }

  bool write(const std::int32_t* samples, std::size_t frames, std::string* error) override {
    buffer_.resize(frames * 2 * static_cast<std::size_t>(bytes_));
    unsigned char* p = buffer_.data();
    for (std::size_t i = 0; i < frames * 2; ++i) {
      const std::uint32_t v = static_cast<std::uint32_t>(samples[i]);
      for (int b = 0; b < bytes_; ++b) *p++ = static_cast<unsigned char>(v >> (8 * b));
    }
    data_bytes_ += buffer_.size();
    if (data_bytes_ > 0xFFFFFFFFULL - 36) {
      *error = "the side is too long for a WAV file";
      return false;
    }
    return write_bytes(fd_, buffer_.data(), buffer_.size(), error);
  }

  bool finish(std::string* error) override {
    if (::lseek(fd_, 0, SEEK_SET) < 0) {
      *error = system_error();
      return false;
    }
    return write_header(data_bytes_, error);
  }

 private:
  bool write_header(std::uint64_t data_bytes, std::string* error) {
    const std::uint32_t block = static_cast<std::uint32_t>(2 * bytes_);
    std::string header = "RIFF";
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
  std::vector<unsigned char> buffer_;
};

}  // namespace

std::unique_ptr<SideSink> make_side_sink(SideFormat format, int fd, int rate, int bits,
                                         std::string* error) {
  if (format == SideFormat::kFlac) {
    auto sink = std::make_unique<FlacSink>(fd);
    if (!sink->start(rate, bits, error)) return nullptr;
    return sink;
  }
  auto sink = std::make_unique<WavSink>(fd, rate, bits);
  if (!sink->start(error)) return nullptr;
  return sink;
}

}  // namespace reelcalc
