// Why an audio file gives no song: the reasons reelcalc-list and the page
// both show after the file's name, kept here so that they read alike.
#pragma once

#include <string_view>

namespace reelcalc {

constexpr std::string_view kNotRegularFile = "not a regular file";
constexpr std::string_view kNotAudioKind = "not a kind of audio file this program reads";
constexpr std::string_view kNotReadableAsAudio = "cannot be read as audio";
constexpr std::string_view kNoPlayingTime = "the file gives no playing time";

}  // namespace reelcalc
