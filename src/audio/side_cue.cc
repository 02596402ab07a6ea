#include "audio/side_cue.h"

#include "audio/side_layout.h"
#include "text/song_sources.h"

namespace reelcalc {
namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') {
      out += '\'';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string two_digits(std::size_t n) {
  return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::int64_t cue_frame_of_sample(std::int64_t sample, std::int64_t rate) {
  return sample * kCueFramesPerSecond / rate;
}

std::string side_cue_text(const std::string& file_name, const std::string& side_name,
                          const std::vector<CueMark>& marks, std::int64_t rate,
                          const CuePregap& pregap) {
  std::string text = "TITLE " + quoted(side_name) + "\n";
  text += "FILE " + quoted(file_name) + " WAVE\n";
  for (std::size_t i = 0; i < marks.size(); ++i) {
    text += "  TRACK " + two_digits(i + 1) + " AUDIO\n";
    std::string performer, title;
    if (split_artist_title(marks[i].title, &performer, &title)) {
      text += "    PERFORMER " + quoted(performer) + "\n";
      text += "    TITLE " + quoted(title) + "\n";
    } else {
      text += "    TITLE " + quoted(marks[i].title) + "\n";
    }
    const std::int64_t frame = cue_frame_of_sample(marks[i].start, rate);
    if (i == pregap.track && cue_frame_of_sample(pregap.start, rate) < frame)
      text += "    INDEX 00 " + cue_time_text(cue_frame_of_sample(pregap.start, rate)) + "\n";
    text += "    INDEX 01 " + cue_time_text(frame) + "\n";
  }
  return text;
}

}  // namespace reelcalc
