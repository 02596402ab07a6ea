#include "audio/song_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/song_part.h"
#include "media/audio_lengths.h"
#include "media/length_rules.h"
#include "media/song_check.h"
#include "port/file_part.h"
#include "port/posix_env.h"
#include "text/side_plan.h"

namespace reelcalc {

namespace {

constexpr std::int64_t kUnknown = -1;
// Frames held back from a resampled song until it ends, so that its count
// can still be made exact: more than the resampler's own rounding.
constexpr std::size_t kHoldBack = 256;
// A CUE track starting this many seconds or more into its file is reached
// by a seek to this many seconds before it.
constexpr std::int64_t kSeekPast = 20;
constexpr std::int64_t kSeekBefore = 5;

std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, text, sizeof text);
  return text;
}

// A song's file as FFmpeg's libraries read it: through the environment,
// from the handle it was opened on.
struct SongFile {
  Env* env = nullptr;
  int handle = Env::kNoHandle;
  std::int64_t size = 0;
  std::int64_t at = 0;  // where the libraries read next

  static int read(void* opaque, std::uint8_t* bytes, int n) {
    SongFile& file = *static_cast<SongFile*>(opaque);
    int error = 0;
    const long got =
        file.env->read_at(file.handle, reinterpret_cast<char*>(bytes), static_cast<std::size_t>(n),
                          static_cast<std::uint64_t>(file.at), &error);
    if (got < 0) return AVERROR(error);
    if (got == 0) return AVERROR_EOF;
    file.at += got;
    return static_cast<int>(got);
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    SongFile& file = *static_cast<SongFile*>(opaque);
    if (whence & AVSEEK_SIZE) return file.size;
    switch (whence & ~AVSEEK_FORCE) {
      case SEEK_SET:
        break;
      case SEEK_CUR:
        offset += file.at;
        break;
      case SEEK_END:
        offset += file.size;
        break;
      default:
        return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    return file.at = offset;
  }
};

// The samples the file's headers state it holds, at rate a second, as the
// media layer reads them from the file the decoder reads; -1 where they
// state none. *chained for an Ogg file of several streams, *cut for a file
// cut short whose headers still tell what it held.
std::int64_t stated_samples(const std::string& path, const SongFile& file, std::int64_t rate,
                            bool* chained, bool* cut) {
  *chained = false;
  *cut = false;
  const AudioKind kind = audio_kind_of(path);
  if (kind == AudioKind::kNone || kind == AudioKind::kOther) return kUnknown;
  auto read = [&file](std::int64_t offset, std::int64_t n, std::string* bytes) {
    return n <= (std::int64_t{1} << 30) && read_file_part(*file.env, file.handle, offset, n, bytes);
  };
  const AudioLength length =
      file.size > 0 ? read_audio_length(kind, file.size, read) : AudioLength();
  if (length.status == AudioLength::Status::kNoPlayingTime && length.played > 0) {
    *cut = true;
    return length.rate == rate ? length.played : kUnknown;
  }
  if (length.status != AudioLength::Status::kFound) return kUnknown;
  *chained = length.chained;
  return length.rate == rate ? length.played : kUnknown;
}

// Where FFmpeg's channel sounds, for audio's mix to stereo.
ChannelPlace place_of(AVChannel channel) {
  switch (channel) {
    case AV_CHAN_FRONT_LEFT:
      return ChannelPlace::kFrontLeft;
    case AV_CHAN_FRONT_RIGHT:
      return ChannelPlace::kFrontRight;
    case AV_CHAN_FRONT_CENTER:
      return ChannelPlace::kFrontCenter;
    case AV_CHAN_LOW_FREQUENCY:
      return ChannelPlace::kLowFrequency;
    case AV_CHAN_BACK_LEFT:
      return ChannelPlace::kBackLeft;
    case AV_CHAN_SIDE_LEFT:
      return ChannelPlace::kSideLeft;
    case AV_CHAN_BACK_RIGHT:
      return ChannelPlace::kBackRight;
    case AV_CHAN_SIDE_RIGHT:
      return ChannelPlace::kSideRight;
    case AV_CHAN_BACK_CENTER:
      return ChannelPlace::kBackCenter;
    default:
      return ChannelPlace::kOther;
  }
}

}  // namespace

struct SongDecoder::State {
  SongFile file;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* resampler = nullptr;
  int stream = -1;
  int in_rate = 0;
  int out_rate = 0;
  int channels = 0;
  int source_bits = 0;  // 0 for a float source
  // Where the left and right output channels come from, with weights, for
  // frames of the layout `mixed`: a stream may change it from frame to
  // frame (MP3 files joined, a FLAC header that names other channels).
  AVChannelLayout mixed = {};
  std::vector<float> left_weights, right_weights;

  std::int64_t stated = kUnknown;  // source samples the headers state the song plays
  std::int64_t errors = 0;         // damaged packets and frames skipped
  bool started = false;            // the first frame received

  std::int64_t skip = 0;          // source samples still to drop at the start
  std::int64_t limit = kUnknown;  // source samples the song plays
  std::int64_t played = 0;        // source samples kept so far
  std::int64_t emitted = 0;       // output frames handed out
  bool input_done = false;        // no more packets to send
  bool decoder_done = false;      // every frame received and the resampler flushed
  AVPacket* first = nullptr;      // a packet read ahead while opening
  bool sought = false;            // a seek to before a CUE track's start
  std::int64_t seek_start = 0;    // that start, in source samples

  std::vector<float> stereo;    // source frames of one decoded frame, stereo
  std::vector<float> ready;     // output frames not yet handed out
  std::size_t ready_begin = 0;  // frames of `ready` handed out

  ~State() {
    av_channel_layout_uninit(&mixed);
    av_packet_free(&first);
    av_packet_free(&packet);
    av_frame_free(&frame);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
    if (file.handle != Env::kNoHandle) file.env->close(file.handle);
  }

  std::size_t ready_frames() const { return ready.size() / 2 - ready_begin; }

  // The weights that mix a frame of `layout` to stereo (audio's mix_weights
  // by the places of its channels). False for a layout of no channels or
  // more than a frame can hold.
  bool mix_for(const AVChannelLayout& layout) {
    const int n = layout.nb_channels;
    if (n <= 0 || n > AV_NUM_DATA_POINTERS * 8) return false;
    if (av_channel_layout_copy(&mixed, &layout) < 0) return false;
    std::vector<ChannelPlace> places(static_cast<std::size_t>(n));
    for (int c = 0; c < n; ++c)
      places[c] = place_of(av_channel_layout_channel_from_index(&layout, c));
    StereoWeights weights = mix_weights(places);
    left_weights = std::move(weights.left);
    right_weights = std::move(weights.right);
    return true;
  }

  // The samples of frame as stereo floats in `stereo`, mixed by the
  // frame's own layout. False with the reason for a frame the mix cannot
  // take: no channels, a sample format or a rate of its own.
  bool to_stereo(const AVFrame* f, std::string* error) {
    const int n = f->nb_samples;
    const int frame_channels = f->ch_layout.nb_channels;
    const AVSampleFormat fmt = static_cast<AVSampleFormat>(f->format);
    const AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
    const bool known = packed == AV_SAMPLE_FMT_U8 || packed == AV_SAMPLE_FMT_S16 ||
                       packed == AV_SAMPLE_FMT_S32 || packed == AV_SAMPLE_FMT_S64 ||
                       packed == AV_SAMPLE_FMT_FLT || packed == AV_SAMPLE_FMT_DBL;
    if (n < 0 || !known || (f->sample_rate > 0 && f->sample_rate != in_rate)) {
      *error = "its audio changes its sample rate or its form within the file";
      return false;
    }
    if (av_channel_layout_compare(&f->ch_layout, &mixed) != 0 && !mix_for(f->ch_layout)) {
      *error = "its audio changes to frames of channels that cannot be mixed to stereo";
      return false;
    }
    stereo.assign(static_cast<std::size_t>(n) * 2, 0.0f);
    const bool planar = av_sample_fmt_is_planar(fmt);
    for (int c = 0; c < frame_channels; ++c) {
      const float wl = left_weights[c], wr = right_weights[c];
      if (wl == 0.0f && wr == 0.0f) continue;
      const std::uint8_t* base = planar ? f->extended_data[c] : f->extended_data[0];
      const int step = planar ? 1 : frame_channels;
      const int offset = planar ? 0 : c;
      for (int i = 0; i < n; ++i) {
        const int at = i * step + offset;
        float x = 0.0f;
        switch (packed) {
          case AV_SAMPLE_FMT_U8:
            x = (static_cast<int>(base[at]) - 128) * (1.0f / 128);
            break;
          case AV_SAMPLE_FMT_S16:
            x = reinterpret_cast<const std::int16_t*>(base)[at] * (1.0f / 32768);
            break;
          case AV_SAMPLE_FMT_S32:
            x = static_cast<float>(reinterpret_cast<const std::int32_t*>(base)[at] *
                                   (1.0 / 2147483648.0));
            break;
          case AV_SAMPLE_FMT_S64:
            x = static_cast<float>(reinterpret_cast<const std::int64_t*>(base)[at] *
                                   (1.0 / 9223372036854775808.0));
            break;
          case AV_SAMPLE_FMT_FLT:
            x = reinterpret_cast<const float*>(base)[at];
            break;
          case AV_SAMPLE_FMT_DBL:
            x = static_cast<float>(reinterpret_cast<const double*>(base)[at]);
            break;
          default:
            break;
        }
        stereo[2 * i] += wl * x;
        stereo[2 * i + 1] += wr * x;
      }
    }
    return true;
  }

  // Keeps the part of the frames in `stereo` that the song plays and passes
  // it on, through the resampler where the rates differ.
  bool take(std::string* error) {
    std::int64_t n = static_cast<std::int64_t>(stereo.size() / 2);
    std::int64_t from = std::min(skip, n);
    skip -= from;
    std::int64_t count = n - from;
    if (limit != kUnknown) count = std::min(count, limit - played);
    if (count <= 0) return true;
    played += count;
    const float* in = stereo.data() + from * 2;
    if (!resampler) {
      ready.insert(ready.end(), in, in + count * 2);
      return true;
    }
    return resample(in, static_cast<int>(count), error);
  }

  bool resample(const float* in, int count, std::string* error) {
    const int room = swr_get_out_samples(resampler, count);
    if (room < 0) {
      *error = "the resampler failed";
      return false;
    }
    const std::size_t old = ready.size();
    ready.resize(old + static_cast<std::size_t>(room) * 2);
    std::uint8_t* out = reinterpret_cast<std::uint8_t*>(ready.data() + old);
    const std::uint8_t* source = reinterpret_cast<const std::uint8_t*>(in);
    const int made = swr_convert(resampler, &out, room, in ? &source : nullptr, count);
    if (made < 0) {
      *error = "the resampler failed: " + av_error_text(made);
      return false;
    }
    ready.resize(old + static_cast<std::size_t>(made) * 2);
    return true;
  }

  // A CUE track far into its file: rather than decode the file up to it,
  // seek to a little before it, where the codec's timestamps are exact (a
  // lossless one without priming), and count from the first frame's.
  void seek_to_span(std::int64_t start) {
    static const AVCodecID exact[] = {
        AV_CODEC_ID_FLAC,      AV_CODEC_ID_ALAC,      AV_CODEC_ID_WAVPACK,   AV_CODEC_ID_APE,
        AV_CODEC_ID_TTA,       AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE,
        AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_U8};
    if (start < kSeekPast * in_rate || skip != start) return;
    if (std::find(std::begin(exact), std::end(exact), codec->codec_id) == std::end(exact)) return;
    AVStream* st = format->streams[stream];
    const std::int64_t target = stream_base() + av_rescale_q(start - kSeekBefore * in_rate,
                                                             AVRational{1, in_rate}, st->time_base);
    if (av_seek_frame(format, stream, target, AVSEEK_FLAG_BACKWARD) < 0) return;
    avcodec_flush_buffers(codec);
    av_packet_free(&first);
    seek_start = start;
    sought = true;
  }

  std::int64_t stream_base() const {
    const AVStream* st = format->streams[stream];
    return st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
  }

  // After a seek, the first frame's place by its timestamp: how much of it
  // comes before the span. 1 when placed; 0 when the seek landed past the
  // span's start (or gave no timestamp) and the file starts again from its
  // beginning, this frame dropped; -1 when that fails.
  int place_after_seek(const AVFrame* f) {
    sought = false;
    const std::int64_t ts =
        f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts != AV_NOPTS_VALUE) {
      const std::int64_t at = av_rescale_q(ts - stream_base(), format->streams[stream]->time_base,
                                           AVRational{1, in_rate});
      if (at >= 0 && at <= seek_start) {
        skip = seek_start - at;
        return 1;
      }
    }
    if (av_seek_frame(format, stream, stream_base(), AVSEEK_FLAG_BACKWARD) < 0) return -1;
    avcodec_flush_buffers(codec);
    skip = seek_start;
    return 0;
  }

  // A Vorbis stream's first page may place its audio before the stream's
  // start: its granule position counts fewer samples than its packets
  // decode, and the decoder's first frame then has a time before 0. Those
  // samples are not part of the song (as libvorbisfile drops them); the
  // song's end, by the last page's granule, stays where it is.
  std::int64_t priming_by_timestamp(const AVFrame* f) const {
    if (codec->codec_id != AV_CODEC_ID_VORBIS || std::string(format->iformat->name) != "ogg")
      return 0;
    const std::int64_t ts =
        f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (ts == AV_NOPTS_VALUE) return 0;
    const std::int64_t at = av_rescale_q(ts - stream_base(), format->streams[stream]->time_base,
                                         AVRational{1, in_rate});
    return at < 0 ? std::min<std::int64_t>(-at, kMostSamples) : 0;
  }

  bool receive_frames(std::string* error) {
    for (;;) {
      const int status = avcodec_receive_frame(codec, frame);
      if (status == AVERROR(EAGAIN)) return true;
      if (status == AVERROR_EOF) {
        decoder_done = true;
        return finish(error);
      }
      if (status < 0) {
        *error = "the audio cannot be decoded: " + av_error_text(status);
        return false;
      }
      if (sought) {
        const int placed = place_after_seek(frame);
        if (placed < 0) {
          *error = "the file cannot be read again from its start";
          return false;
        }
        if (placed == 0) {
          av_frame_unref(frame);
          return true;
        }
      }
      if (frame->decode_error_flags != 0) ++errors;
      if (!started) {
        started = true;
        skip += priming_by_timestamp(frame);
      }
      const bool mixed_ok = to_stereo(frame, error);
      av_frame_unref(frame);
      if (!mixed_ok || !take(error)) return false;
    }
  }

  // Flushes the resampler and makes the song's count exact: the source
  // samples it played, at the side's rate.
  bool finish(std::string* error) {
    if (resampler) {
      for (;;) {
        const std::size_t before = ready.size();
        if (!resample(nullptr, 0, error)) return false;
        if (ready.size() == before) break;
      }
    }
    const std::int64_t target = samples_at_rate(played, in_rate, out_rate);
    const std::int64_t have = emitted + static_cast<std::int64_t>(ready_frames());
    if (have > target) {
      ready.resize(ready.size() - static_cast<std::size_t>(have - target) * 2);
    } else if (have < target) {
      ready.resize(ready.size() + static_cast<std::size_t>(target - have) * 2, 0.0f);
    }
    return true;
  }

  // Decodes until frames are ready or the song has played.
  bool decode_more(std::string* error) {
    if (limit != kUnknown && played >= limit && !input_done) {
      // The rest of the file is not part of the song.
      input_done = true;
      avcodec_send_packet(codec, nullptr);
    }
    if (!input_done) {
      AVPacket* p = packet;
      if (first) {
        av_packet_move_ref(packet, first);
        av_packet_free(&first);
      } else {
        const int status = av_read_frame(format, packet);
        if (status == AVERROR_EOF) {
          input_done = true;
          avcodec_send_packet(codec, nullptr);
          return receive_frames(error);
        }
        if (status < 0) {
          *error = "the file cannot be read: " + av_error_text(status);
          return false;
        }
      }
      if (p->stream_index != stream) {
        av_packet_unref(p);
        return true;
      }
      const int status = avcodec_send_packet(codec, p);
      av_packet_unref(p);
      // A damaged packet is skipped, as players skip it, and counted: a
      // song with damage is not recorded.
      if (status == AVERROR_INVALIDDATA) ++errors;
      if (status < 0 && status != AVERROR(EAGAIN) && status != AVERROR_INVALIDDATA) {
        *error = "the audio cannot be decoded: " + av_error_text(status);
        return false;
      }
      return receive_frames(error);
    }
    return receive_frames(error);
  }

  // Opens the file at path through env, as a plain file only and never
  // waiting, and the demuxer over it; where `checked` names a file, only
  // that one.
  bool open_file(Env& env, const std::string& path, const FileInfo& checked, std::string* error) {
    int failure = 0;
    file.env = &env;
    file.handle = env.open_plain_to_read(path, &failure);
    if (file.handle == Env::kNoHandle) {
      *error = failure == Env::kNotPlainFile
                   ? std::string("not a plain file")
                   : "not an audio file the decoder reads: " + av_error_text(AVERROR(failure));
      return false;
    }
    const FileInfo opened = env.info(file.handle);
    if (checked.exists() && !opened.same_file(checked)) {
      *error = "the file was replaced after it was checked";
      return false;
    }
    file.size = static_cast<std::int64_t>(opened.size);
    constexpr int kBufferBytes = 32768;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer)
      io = avio_alloc_context(buffer, kBufferBytes, 0, &file, SongFile::read, nullptr,
                              SongFile::seek);
    if (!io) av_free(buffer);
    if (!io || !(format = avformat_alloc_context())) {
      *error = "out of memory";
      return false;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    int status = avformat_open_input(&format, path.c_str(), nullptr, nullptr);
    if (status < 0) {
      *error = "not an audio file the decoder reads: " + av_error_text(status);
      return false;
    }
    if ((status = avformat_find_stream_info(format, nullptr)) < 0) {
      *error = "no audio found in it: " + av_error_text(status);
      return false;
    }
    return true;
  }

  // The best audio stream's decoder, its rate and channels, the mix to
  // stereo and the resampler to the side's rate.
  bool open_codec(std::string* error) {
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
      *error = "no audio stream in it that the decoder reads";
      return false;
    }
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
    }
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) {
      *error = "out of memory";
      return false;
    }
    // One song, one thread: the songs of a side decode side by side.
    codec->thread_count = 1;
    if (const int status = avcodec_open2(codec, decoder, nullptr); status < 0) {
      *error = "its audio cannot be decoded: " + av_error_text(status);
      return false;
    }
    in_rate = codec->sample_rate;
    channels = codec->ch_layout.nb_channels;
    if (in_rate <= 0 || channels <= 0) {
      *error = "its audio has no sample rate or no channels";
      return false;
    }
    const AVSampleFormat packed = av_get_packed_sample_fmt(codec->sample_fmt);
    if (packed == AV_SAMPLE_FMT_U8) source_bits = 8;
    if (packed == AV_SAMPLE_FMT_S16) source_bits = 16;
    if (packed == AV_SAMPLE_FMT_S32)
      source_bits = codec->bits_per_raw_sample > 0 ? codec->bits_per_raw_sample : 32;
    if (!mix_for(codec->ch_layout)) {
      *error = "its channels cannot be mixed to stereo";
      return false;
    }
    if (in_rate != out_rate) {
      AVChannelLayout stereo_layout = AV_CHANNEL_LAYOUT_STEREO;
      if (swr_alloc_set_opts2(&resampler, &stereo_layout, AV_SAMPLE_FMT_FLT, out_rate,
                              &stereo_layout, AV_SAMPLE_FMT_FLT, in_rate, 0, nullptr) < 0 ||
          swr_init(resampler) < 0) {
        *error = "the resampler cannot be set up";
        return false;
      }
    }
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    first = av_packet_alloc();
    if (!packet || !frame || !first) {
      *error = "out of memory";
      return false;
    }
    return true;
  }

  // Reads the first packet ahead: where the demuxer drops priming samples
  // (an MP4 edit list), it says how many in the packet's side data, which
  // this returns.
  std::int64_t read_first_packet() {
    for (;;) {
      if (av_read_frame(format, first) < 0) {
        av_packet_free(&first);
        return 0;
      }
      if (first->stream_index == stream) break;
      av_packet_unref(first);
    }
    std::size_t size = 0;
    const std::uint8_t* dropped = av_packet_get_side_data(first, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!dropped || size < 4) return 0;
    return static_cast<std::int64_t>(dropped[0]) | static_cast<std::int64_t>(dropped[1]) << 8 |
           static_cast<std::int64_t>(dropped[2]) << 16 |
           static_cast<std::int64_t>(dropped[3]) << 24;
  }

  bool is_mp4() const {
    const std::string container = format->iformat->name;
    return container.find("mp4") != std::string::npos || container.find("mov") != std::string::npos;
  }

  // What the demuxer and the decoder leave in that the song does not play.
  void find_song_end(std::int64_t already_skipped) {
    const AVStream* st = format->streams[stream];
    const std::int64_t duration =
        st->duration > 0 ? av_rescale_q(st->duration, st->time_base, AVRational{1, in_rate}) : 0;
    if (is_mp4()) {
      const AVDictionaryEntry* smpb = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
      if (!smpb) smpb = av_dict_get(st->metadata, "iTunSMPB", nullptr, 0);
      ItunesGapless gapless;
      if (smpb && read_itunes_gapless(smpb->value, &gapless) && gapless.samples > 0) {
        skip = std::max<std::int64_t>(0, gapless.delay - already_skipped);
        limit = gapless.samples;
      } else if (duration > 0) {
        // The edit list's length: the priming is dropped, the padding of the
        // last frame is not.
        limit = duration;
      }
    } else if (std::string(format->iformat->name) == "ogg" &&
               codec->codec_id == AV_CODEC_ID_VORBIS && duration > 0) {
      // The last page's granule position ends the song within its last packet.
      limit = duration;
    }
  }

  // What the headers state the whole file plays, past the priming dropped;
  // where the container sets the song's end, no more than that.
  bool find_stated(const std::string& path, std::int64_t already_skipped, std::string* error) {
    bool chained = false, cut = false;
    stated = stated_samples(path, file, in_rate, &chained, &cut);
    if (chained) {
      *error = "it holds several Ogg streams one after another, of which only the first would play";
      return false;
    }
    if (stated != kUnknown) {
      // An MP4 file's sample table counts the priming too.
      if (is_mp4()) stated = std::max<std::int64_t>(0, stated - already_skipped - skip);
      // The container's end of a file cut short is where the cut fell, not
      // where the song ends: the headers' statement is what it must play.
      if (limit != kUnknown && !cut) stated = std::min(stated, limit);
    }
    return true;
  }

  // A CUE track's span: where the song starts and ends in its file.
  bool take_span(const SongSpan& span, std::string* error) {
    if (!span.is_track) return true;
    if (span.start_frames > kMostSpanFrames || span.end_frames > kMostSpanFrames) {
      *error = "the part of the file it plays reaches past the length any file can have";
      return false;
    }
    const std::int64_t start = samples_of_frames(span.start_frames, in_rate);
    if (stated != kUnknown && start >= stated) {
      *error = "the part of the file it plays starts at " + sample_time_floor_text(start, in_rate) +
               ", past the file's end at " + sample_time_floor_text(stated, in_rate);
      return false;
    }
    skip += start;
    if (limit != kUnknown) limit = std::max<std::int64_t>(0, limit - start);
    if (span.end_frames >= 0) {
      const std::int64_t length =
          std::max<std::int64_t>(0, samples_of_frames(span.end_frames, in_rate) - start);
      limit = limit == kUnknown ? length : std::min(limit, length);
    }
    if (stated != kUnknown) stated = std::max<std::int64_t>(0, stated - start);
    if (stated != kUnknown && limit != kUnknown) stated = std::min(stated, limit);
    seek_to_span(start);
    return true;
  }
};

SongDecoder::SongDecoder() = default;
SongDecoder::~SongDecoder() = default;

bool SongDecoder::open(const std::string& path, const SongSpan& span, int out_rate,
                       std::string* error) {
  return open(system_env(), path, FileInfo(), span, out_rate, error);
}

bool SongDecoder::open(Env& env, const std::string& path, const FileInfo& checked,
                       const SongSpan& span, int out_rate, std::string* error) {
  // The libraries' own notes (a duration estimated, a damaged frame
  // skipped) would break into the progress line; failures come back here.
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
  state_ = std::make_unique<State>();
  State& s = *state_;
  s.out_rate = out_rate;
  if (!s.open_file(env, path, checked, error) || !s.open_codec(error)) return false;
  const std::int64_t already_skipped = s.read_first_packet();
  s.find_song_end(already_skipped);
  return s.find_stated(path, already_skipped, error) && s.take_span(span, error);
}

std::int64_t SongDecoder::read(float* out, std::int64_t frames, std::string* error) {
  State& s = *state_;
  const std::size_t hold = s.resampler ? kHoldBack : 0;
  while (!s.decoder_done && s.ready_frames() < static_cast<std::size_t>(frames) + hold) {
    if (!s.decode_more(error)) return -1;
  }
  std::size_t available = s.ready_frames();
  if (!s.decoder_done) available -= hold;
  const std::size_t n = std::min(available, static_cast<std::size_t>(frames));
  std::memcpy(out, s.ready.data() + s.ready_begin * 2, n * 2 * sizeof(float));
  s.ready_begin += n;
  s.emitted += static_cast<std::int64_t>(n);
  if (s.ready_begin * 2 >= s.ready.size() / 2) {
    s.ready.erase(s.ready.begin(),
                  s.ready.begin() + static_cast<std::ptrdiff_t>(s.ready_begin * 2));
    s.ready_begin = 0;
  }
  return static_cast<std::int64_t>(n);
}

SongCounts SongDecoder::counts(std::int64_t listed_seconds) const {
  const State& s = *state_;
  SongCounts counts;
  counts.rate = s.in_rate;
  counts.decoded = s.played;
  counts.stated = s.stated;
  counts.listed_seconds = listed_seconds;
  counts.errors = s.errors;
  return counts;
}

bool SongDecoder::exact_in(int bits) const {
  const State& s = *state_;
  return s.source_bits > 0 && s.source_bits <= bits && s.in_rate == s.out_rate && s.channels <= 2;
}

}  // namespace reelcalc
