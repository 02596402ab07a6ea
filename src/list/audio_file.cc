#include "list/audio_file.h"

#include <sys/stat.h>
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
#include <taglib/mpegfile.h>
#include <taglib/mpegproperties.h>
#include <taglib/oggflacfile.h>
#include <taglib/oggpageheader.h>
#include <taglib/wavpackproperties.h>
#include <taglib/wavproperties.h>
#include <taglib/xingheader.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "list/audio_length.h"
#include "list/mpeg_length.h"

namespace reelcalc {

namespace {

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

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
  return 0;
}

// The exact length, in samples at *rate a second, of the formats whose
// headers TagLib reads do not tell it, or tell more than plays: an MPEG
// file's frames counted by the decoder, less a LAME tag's delay and
// padding; an M4A file's iTunes gapless data; an Ogg FLAC stream's last
// page. 0 where there is none. For MPEG, false with the reason in *error
// when the decoder finds no length, since TagLib's would be an estimate.
bool exact_samples(const std::string& path, TagLib::File* file,
                   const TagLib::AudioProperties* properties, std::int64_t* samples,
                   std::int64_t* rate, std::string* error) {
  *samples = 0;
  *rate = properties->sampleRate();
  if (auto* mpeg = dynamic_cast<const TagLib::MPEG::Properties*>(properties)) {
    if (mpeg->layer() < 1 || mpeg->layer() > 3) return true;
    const TagLib::MPEG::XingHeader* header = mpeg->xingHeader();
    MpegLength length;
    if (!read_mpeg_length(path, header ? header->totalFrames() : 0, &length, error)) return false;
    *samples = length.samples;
    *rate = length.rate;
  } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file)) {
    const char* key = "----:com.apple.iTunes:iTunSMPB";
    if (mp4->tag() && mp4->tag()->contains(key)) {
      TagLib::StringList values = mp4->tag()->item(key).toStringList();
      if (!values.isEmpty())
        *samples = itunes_played_samples(values.front().to8Bit(true),
                                         properties->lengthInMilliseconds(), *rate);
    }
  } else if (auto* ogg_flac = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) {
    auto* flac = dynamic_cast<const TagLib::FLAC::Properties*>(properties);
    const TagLib::Ogg::PageHeader* last = ogg_flac->lastPageHeader();
    *samples = ogg_flac_samples(flac ? static_cast<std::int64_t>(flac->sampleFrames()) : 0,
                                last ? last->absoluteGranularPosition() : -1);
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
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    return false;
  }
  // A pipe or a device would keep the library waiting, or reading forever.
  if (!S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    return false;
  }
  if (!has_audio_extension(path)) {
    *error = "not a kind of audio file this program reads";
    return false;
  }
  TagLib::FileRef ref(path.c_str(), true, TagLib::AudioProperties::Fast);
  if (ref.isNull()) {
    *error = "cannot be read as audio";
    return false;
  }
  // The property map, not tag(): for WAV and AIFF, tag() shows only an ID3
  // tag and misses the RIFF INFO one that most WAV writers use.
  const TagLib::PropertyMap properties_map = ref.file()->properties();
  file->title = first_value(properties_map, "TITLE");
  file->artist = first_value(properties_map, "ARTIST");
  if (TagLib::Tag* tag = ref.tag()) {
    if (file->title.empty()) file->title = tag->title().to8Bit(true);
    if (file->artist.empty()) file->artist = tag->artist().to8Bit(true);
  }
  TagLib::AudioProperties* properties = ref.audioProperties();
  file->length_ms = properties ? properties->lengthInMilliseconds() : 0;
  if (properties && properties->sampleRate() > 0) {
    std::int64_t samples = 0, rate = 0;
    if (!exact_samples(path, ref.file(), properties, &samples, &rate, error)) return false;
    if (samples > 0) {
      file->length_ms = milliseconds_of_samples(samples, rate);
    } else {
      samples = sample_frames_of(properties);
      rate = properties->sampleRate();
    }
    file->sample_frames = samples > 0 ? samples : 0;
    file->sample_rate = samples > 0 ? rate : 0;
  }
  if (file->length_ms <= 0 && file->sample_frames <= 0) {
    file->length_ms = 0;
    *error = "the file gives no playing time";
    return false;
  }
  return true;
}

}  // namespace reelcalc
