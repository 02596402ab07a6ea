#include "list/audio_file.h"

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/tstringlist.h>

// The properties of single formats, which need the headers above first.
#include <taglib/aiffproperties.h>
#include <taglib/apeproperties.h>
#include <taglib/flacproperties.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcproperties.h>
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/oggflacfile.h>
#include <taglib/oggpageheader.h>
#include <taglib/opusfile.h>
#include <taglib/trueaudioproperties.h>
#include <taglib/wavpackproperties.h>
#include <taglib/wavproperties.h>
#include <taglib/xingheader.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "list/mpeg_length.h"
#include "media/audio_lengths.h"
#include "media/length_rules.h"
#include "port/posix_env.h"
#include "text/ascii_text.h"
#include "text/audio_reasons.h"

namespace reelcalc {

namespace {

// The library picks a file's format by its extension alone, so the same
// list decides what a folder holds.
const std::set<std::string>& audio_extensions() {
  static const std::set<std::string> extensions = [] {
    std::set<std::string> names;
    for (const TagLib::String& name : TagLib::FileRef::defaultFileExtensions())
      names.insert(lower_ascii(name.to8Bit(true)));
    return names;
  }();
  return extensions;
}

std::string first_value(const TagLib::PropertyMap& map, const char* key) {
  auto found = map.find(key);
  if (found == map.end() || found->second.isEmpty()) return "";
  return found->second.front().to8Bit(true);
}

// The length in samples of the formats that store it, which is exact where
// milliseconds are rounded.
std::int64_t sample_frames_of(const TagLib::AudioProperties* properties) {
  if (auto* wav = dynamic_cast<const TagLib::RIFF::WAV::Properties*>(properties))
    return wav->sampleFrames();
  if (auto* aiff = dynamic_cast<const TagLib::RIFF::AIFF::Properties*>(properties))
    return aiff->sampleFrames();
  if (auto* flac = dynamic_cast<const TagLib::FLAC::Properties*>(properties))
    return static_cast<std::int64_t>(flac->sampleFrames());
  if (auto* wavpack = dynamic_cast<const TagLib::WavPack::Properties*>(properties))
    return wavpack->sampleFrames();
  if (auto* ape = dynamic_cast<const TagLib::APE::Properties*>(properties))
    return ape->sampleFrames();
  if (auto* mpc = dynamic_cast<const TagLib::MPC::Properties*>(properties))
    return mpc->sampleFrames();
  if (auto* tta = dynamic_cast<const TagLib::TrueAudio::Properties*>(properties))
    return tta->sampleFrames();
  return 0;
}

// The file's bytes for the media layer, through the library's handle on
// the file.
PartReader reader_of(TagLib::File* file) {
  return [file](std::int64_t offset, std::int64_t size, std::string* bytes) {
    file->seek(static_cast<long>(offset));
    const TagLib::ByteVector block = file->readBlock(static_cast<unsigned long>(size));
    if (static_cast<std::int64_t>(block.size()) != size) return false;
    bytes->assign(block.data(), block.size());
    return true;
  };
}

// The length the media layer reads from the file's own bytes.
AudioLength media_length(const std::string& path, TagLib::File* file) {
  const long size = file->length();
  return size > 0 ? read_audio_length(audio_kind_of(path), size, reader_of(file)) : AudioLength();
}

// Where the media layer reads no length: the formats it does not read
// (Speex), and files in which it finds none, as TagLib and the decoder
// tell them.
bool fallback_samples(const std::string& path, TagLib::File* file,
                      const TagLib::AudioProperties* properties, std::int64_t* samples,
                      std::int64_t* rate, std::string* error) {
  if (auto* mpeg = dynamic_cast<const TagLib::MPEG::Properties*>(properties)) {
    if (mpeg->layer() < 1 || mpeg->layer() > 3) return true;
    const TagLib::MPEG::XingHeader* header = mpeg->xingHeader();
    MpegLength length;
    if (!read_mpeg_length(path, header ? header->totalFrames() : 0, &length, error)) return false;
    *samples = std::max(length.samples, length.untrimmed);
    *rate = length.rate;
  } else if (auto* ogg_flac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) {
    auto* flac = dynamic_cast<const TagLib::FLAC::Properties*>(properties);
    const TagLib::Ogg::PageHeader* last = ogg_flac->lastPageHeader();
    *samples = ogg_flac_samples(flac ? static_cast<std::int64_t>(flac->sampleFrames()) : 0,
                                last ? last->absoluteGranularPosition() : -1);
  } else if (auto* ogg = dynamic_cast<TagLib::Ogg::File*>(file)) {
    // Vorbis and Speex count granules at the sample rate; Opus at 48 kHz,
    // and its decoder drops the pre-skip its first packet records.
    std::int64_t pre_skip = 0;
    if (dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
      const TagLib::ByteVector head = ogg->packet(0);
      pre_skip = opus_pre_skip(std::string_view(head.data(), head.size()));
      *rate = 48000;
    }
    const TagLib::Ogg::PageHeader* first = ogg->firstPageHeader();
    const TagLib::Ogg::PageHeader* last = ogg->lastPageHeader();
    if (first && last && pre_skip >= 0)
      *samples = ogg_played_samples(first->absoluteGranularPosition(),
                                    last->absoluteGranularPosition(), pre_skip);
  }
  return true;
}

// Whether the file's stream opens as Musepack SV7 or SV8 does, by the
// media layer's reading of the bytes TagLib reads.
bool musepack_stream_starts(TagLib::File* file) {
  return starts_musepack_stream(file->length(), reader_of(file));
}

// The exact length, in samples at *rate a second: from the media layer's
// reading of the file's bytes (MPEG frames, Ogg granule positions,
// STREAMINFO, the headers of WAV and AIFF, an M4A file's sample tables),
// else, where it finds none, from what TagLib and the decoder tell: an
// MPEG file's frames counted by the decoder, an Ogg stream's granule
// positions. Where a player that ignores the encoder's delay and padding
// plays longer than the trimmed length (a LAME tag, iTunes gapless data),
// it is the longer of the two, so that no player overruns the side. 0
// where there is none. False with the reason in *error for a file cut
// short whose headers tell what it held (a WAV file's data size, an Ogg
// file's last page), and for MPEG when the decoder finds no length, since
// TagLib's would be an estimate.
bool exact_samples(const std::string& path, TagLib::File* file,
                   const TagLib::AudioProperties* properties, std::int64_t* samples,
                   std::int64_t* rate, std::string* error) {
  *samples = 0;
  *rate = properties->sampleRate();
  const AudioLength length = media_length(path, file);
  if (length.status == AudioLength::Status::kFound) {
    *samples = length.samples;
    *rate = length.rate;
  } else if (length.status == AudioLength::Status::kNoPlayingTime && length.played > 0) {
    // Cut short: its headers tell what it held, which it no longer holds,
    // and neither that nor what the library makes of the rest is a length
    // to plan a side by.
    *error = std::string(kNoPlayingTime);
    return false;
  } else if (!fallback_samples(path, file, properties, samples, rate, error)) {
    return false;
  }
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    // iTunSMPB counts at the sample rate; a table in other units stands
    // alone.
    const char* key = "----:com.apple.iTunes:iTunSMPB";
    if (mp4->tag() && mp4->tag()->contains(key) && *rate == properties->sampleRate()) {
      TagLib::StringList values = mp4->tag()->item(key).toStringList();
      if (!values.isEmpty())
        *samples = std::max(*samples, itunes_played_samples(values.front().to8Bit(true),
                                                            properties->lengthInMilliseconds(),
                                                            properties->sampleRate()));
    }
  }
  return true;
}

}  // namespace

bool has_audio_extension(std::string_view name) {
  size_t slash = name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  size_t dot = base.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return audio_extensions().count(lower_ascii(base.substr(dot + 1))) > 0;
}

bool read_audio_file(const std::string& path, AudioFile* file, std::string* error) {
  // The library says only "could not open"; the file system tells why.
  const FileInfo info = PosixEnv().info(path);
  if (!info.exists()) {
    *error = std::strerror(info.error);
    return false;
  }
  if (info.kind == FileInfo::Kind::kFolder) {
    *error = std::strerror(EISDIR);
    return false;
  }
  // A pipe or a device would keep the library waiting, or reading forever.
  if (info.kind != FileInfo::Kind::kRegular) {
    *error = std::string(kNotRegularFile);
    return false;
  }
  if (!has_audio_extension(path)) {
    *error = std::string(kNotAudioKind);
    return false;
  }
  TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Fast);
  if (ref.isNull()) {
    *error = std::string(kNotReadableAsAudio);
    return false;
  }
  // The property map, not tag(): for WAV and AIFF, tag() shows only an ID3
  // tag and misses the RIFF INFO one that most WAV writers use.
  const TagLib::PropertyMap properties_map = ref.file()->properties();
  file->title = first_value(properties_map, "TITLE");
  file->artist = first_value(properties_map, "ARTIST");
  file->album = first_value(properties_map, "ALBUM");
  if (TagLib::Tag* tag = ref.tag()) {
    if (file->title.empty()) file->title = tag->title().to8Bit(true);
    if (file->artist.empty()) file->artist = tag->artist().to8Bit(true);
    if (file->album.empty()) file->album = tag->album().to8Bit(true);
  }
  TagLib::AudioProperties* properties = ref.audioProperties();
  // Without the "MP+" or "MPCK" of SV7 and SV8 the library reads any bytes
  // as Musepack SV4 to SV6, which no decoder of a side plays: junk named
  // .mpc would be listed as a song of whatever length its bytes spell.
  if (dynamic_cast<const TagLib::MPC::Properties*>(properties) &&
      !musepack_stream_starts(ref.file())) {
    *error = std::string(kNotReadableAsAudio);
    return false;
  }
  file->length_ms = properties ? properties->lengthInMilliseconds() : 0;
  if (properties && properties->sampleRate() > 0) {
    std::int64_t samples = 0, rate = 0;
    if (!exact_samples(path, ref.file(), properties, &samples, &rate, error)) return false;
    if (samples <= 0) {
      samples = sample_frames_of(properties);
      rate = properties->sampleRate();
    }
    file->sample_frames = samples > 0 ? samples : 0;
    file->sample_rate = samples > 0 ? rate : 0;
  }
  // Where only milliseconds are known (ASF, tracker modules), the library
  // may have rounded them down: the song may last a millisecond more.
  if (file->sample_frames > 0) {
    file->length_ms = milliseconds_rounded_up(file->sample_frames, file->sample_rate);
  } else if (file->length_ms > 0) {
    file->length_ms += 1;
  }
  if (file->length_ms <= 0 && file->sample_frames <= 0) {
    file->length_ms = 0;
    *error = std::string(kNoPlayingTime);
    return false;
  }
  return true;
}

}  // namespace reelcalc
