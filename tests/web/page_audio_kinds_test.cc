// The page takes for audio the files reelcalc-list reads, by the names
// TagLib gives; built where reelcalc-list is.
#include <gtest/gtest.h>
#include <taglib/fileref.h>

#include <string>
#include <vector>

#include "list/audio_file.h"
#include "web/page_rules.h"

namespace reelcalc {
namespace {

TEST(PageAudioKinds, AreTheKindsReelcalcListReads) {
  std::vector<std::string> names = {"a.txt", "a.m3u", "a.cue",  "a.jpg",    "noextension",
                                    ".mp3",  "a.MP3", "a.Flac", "a.tar.ogg"};
  for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions()) {
    names.push_back("song." + extension.to8Bit(true));
    names.push_back("SONG." + extension.upper().to8Bit(true));
  }
  for (const std::string& name : names) {
    EXPECT_EQ(has_page_audio_extension(name), has_audio_extension(name)) << name;
  }
}

}  // namespace
}  // namespace reelcalc
