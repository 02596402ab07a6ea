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
#include <taglib/wavpackproperties.h>
#include <taglib/wavproperties.h>

#include <cerrno>
#include <cstring>
#include <set>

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
    file->sample_frames = sample_frames_of(properties);
    file->sample_rate = file->sample_frames > 0 ? properties->sampleRate() : 0;
  }
  if (file->length_ms <= 0 && file->sample_frames <= 0) {
    file->length_ms = 0;
    *error = "the file gives no playing time";
    return false;
  }
  return true;
}

}  // namespace reelcalc
