/*
 * Writes a side's CUE sheet and reads such a sheet back, accepting only the layout the writer
 * makes: a title line, a file line, then numbered tracks with their indented lines in a fixed
 * order. The reader gives back the side's title, the file name and the track titles; index times
 * are checked for their form and dropped. Spacing, order and quoting are spelled out on both
 * sides, so a change to one needs the same change to the other.
 */
#include "audio/side_cue.h"

#include "audio/side_layout.h"
#include "text/song_sources.h"

namespace reelcalc {
namespace {

// A quote inside would end the text early and a line break would split the line, so they become an
// apostrophe and a space. The cast keeps UTF-8 bytes from 0x80 up, negative where char is signed,
// from counting as control characters.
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

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// `start` then a quoted text (no quote inside) to the line's end.
bool quoted_line(std::string_view line, std::string_view start, std::string_view end,
                 std::string* inside) {
  // The 2 is for the pair of quotes, so that front(), back() and the substr below always have both
  // to work on.
  if (!starts_with(line, start) || line.size() < start.size() + end.size() + 2) return false;
  line.remove_prefix(start.size());
  if (line.substr(line.size() - end.size()) != end) return false;
  line.remove_suffix(end.size());
  if (line.front() != '"' || line.back() != '"') return false;
  line = line.substr(1, line.size() - 2);
  if (line.find('"') != std::string_view::npos) return false;
  *inside = std::string(line);
  return true;
}

// "MM:SS:FF" as cue_time_text writes it.
bool cue_time_line(std::string_view line, std::string_view start) {
  if (!starts_with(line, start)) return false;
  line.remove_prefix(start.size());
  if (line.size() < 8) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Colons are placed from the end, so the minutes may run past two digits: in "100:00:00" they
    // fall at 3 and 6.
    const bool colon = i == line.size() - 3 || i == line.size() - 6;
    if (colon ? line[i] != ':' : (line[i] < '0' || line[i] > '9')) return false;
  }
  return true;
}

}  // namespace

// Facts are cleared first and filled along the way, so after false they may hold part of a sheet.
bool read_side_cue(std::string_view text, SideCueFacts* facts) {
  *facts = SideCueFacts();
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;  // every line ends
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() < 2 || !quoted_line(lines[0], "TITLE ", "", &facts->title) ||
      !quoted_line(lines[1], "FILE ", " WAVE", &facts->file))
    return false;
  std::string performer, title;
  for (std::size_t i = 2; i < lines.size();) {
    const std::size_t track = facts->track_titles.size() + 1;
    // The number expected follows from the titles read so far, so tracks must run from 01 without
    // gaps. Past 99 two_digits would wrap to "00".
    if (track > 99 || lines[i] != "  TRACK " + two_digits(track) + " AUDIO") return false;
    ++i;
    // A performer where the title is "Artist - Title", before the title.
    performer.clear();
    // A line that does not match leaves performer empty and i in place, so the same line is then
    // tried as the title.
    if (i < lines.size() && quoted_line(lines[i], "    PERFORMER ", "", &performer)) ++i;
    if (i >= lines.size() || !quoted_line(lines[i], "    TITLE ", "", &title)) return false;
    // Undoes the writer's split: performer "A" and title "B" give "A - B".
    facts->track_titles.push_back(performer.empty() ? title : performer + " - " + title);
    ++i;
    // INDEX 00 may be absent; INDEX 01 may not.
    if (i < lines.size() && cue_time_line(lines[i], "    INDEX 00 ")) ++i;
    if (i >= lines.size() || !cue_time_line(lines[i], "    INDEX 01 ")) return false;
    ++i;
  }
  return !facts->track_titles.empty();
}

// Multiplies before dividing to keep the fraction until the end, then rounds down: at CUE's 75
// frames a second and 44100 samples, sample 1000 is in frame 1.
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
    // Compared in CUE frames, not samples: a pregap shorter than a frame can round to the track's
    // own start, and then gets no INDEX 00.
    if (i == pregap.track && cue_frame_of_sample(pregap.start, rate) < frame)
      text += "    INDEX 00 " + cue_time_text(cue_frame_of_sample(pregap.start, rate)) + "\n";
    text += "    INDEX 01 " + cue_time_text(frame) + "\n";
  }
  return text;
}

}  // namespace reelcalc
