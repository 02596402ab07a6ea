#include "text/report.h"

#include <algorithm>
#include <cstring>

namespace reelcalc {
namespace {

[[gnu::always_inline]] inline char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// Like put_text, for texts of any length that are mostly short, in pieces
// of a fixed size: it may read up to kTextSpare bytes past the end of the
// text and write as many past its copy.
constexpr std::size_t kTextSpare = 64;

[[gnu::always_inline]] inline char* put_text_in_pieces(char* p, std::string_view text) {
  std::memcpy(p, text.data(), kTextSpare);
  for (std::size_t done = kTextSpare; done < text.size(); done += kTextSpare / 2) {
    std::memcpy(p + done, text.data() + done, kTextSpare / 2);
  }
  return p + text.size();
}

// Song texts go into the last block's text from its end backwards, in pieces of a
// fixed size that compile to single vector moves. copy_back writes the
// `size` bytes before `from` to the bytes before `to`, and may also write up
// to kPiece - 1 bytes further back: there the texts of lower songs follow,
// or nothing that is shown. Both buffers keep kPiece bytes before their
// first text for it.
constexpr std::size_t kPiece = 16;

[[gnu::always_inline]] inline void copy_back(char* to, const char* from, std::size_t size) {
  for (std::size_t done = 0; done < size; done += kPiece) {
    std::memcpy(to - done - kPiece, from - done - kPiece, kPiece);
  }
}

constexpr std::string_view kBlockStart = "\n------------------------------\nTotal time of ";
constexpr std::string_view kPermutation = "\tPermutation: ";
constexpr std::string_view kCombination = "\t  Combination: ";
constexpr std::string_view kSongSequence = "Song sequence: ";
// The longest head of a block, up to its first song.
constexpr std::size_t kBlockHeadMax = kBlockStart.size() + kTotalTimeMax + kPermutation.size() +
                                      39 + kCombination.size() + 20 + 1 + kSongSequence.size();

}  // namespace

ReportWriter::ReportWriter(const SongList& list, bool short_format, Output& console, Output& report,
                           TimeValue gap)
    : list_(list), short_format_(short_format), gap_(gap), console_(console), report_(report) {
  song_start_.assign(list.number_of_songs + 2, 0);
  song_bytes_.assign(kPiece, '\0');  // for copy_back's reach before the first text
  for (int k = 1; k <= list.number_of_songs; ++k) {
    song_start_[k] = song_bytes_.size();
    if (short_format_) {
      append_decimal(song_bytes_, std::int64_t{k});
      song_bytes_ += ' ';
    } else {
      song_bytes_ += "Song (";
      append_decimal(song_bytes_, std::int64_t{k});
      song_bytes_ += ") ";
      song_bytes_ += list.All_Songs[k].Title;
    }
  }
  song_start_[list.number_of_songs + 1] = song_bytes_.size();
  // A block can hold every song at most once.
  last_end_ = song_bytes_.size();  // kPiece to spare before its text
  last_text_.resize(last_end_ + kTextSpare);
  last_songs_.resize(list.number_of_songs);
  last_start_.resize(list.number_of_songs);
}

void ReportWriter::write_star_list() {
  std::string out = "Only those combinations with the following songs will be reported:\n";
  for (int k = 1; k <= list_.number_of_songs; ++k) {
    const Song& song = list_.All_Songs[k];
    if (!song.starred()) continue;
    out += "\t(";
    append_decimal(out, std::int64_t{k});
    out += ")\t";
    out.append(song.Title, 1);
  }
  report_.write(out);
}

void ReportWriter::write_input_name(std::string_view input_file) {
  std::string out = "\nInput filename: ";
  out += input_file;
  out += '\n';
  report_.write(out);
}

void ReportWriter::write_limits() {
  std::string out = "\nMinimum time: ";
  out += list_.Min_Time;
  out += "\nMaximum time: ";
  out += list_.Max_Time;
  out += '\n';
  report_.write(out);
}

void ReportWriter::write_gap() {
  std::string out = "Gap between songs: ";
  append_total_time(out, gap_);
  out += '\n';
  report_.write(out);
}

std::string song_ranges_text(const std::vector<SongRange>& ranges, std::string_view separator) {
  std::string text;
  for (const SongRange& r : ranges) {
    if (!text.empty()) text += separator;
    text += std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
  }
  return text;
}

void ReportWriter::write_constraints(const SearchRequest& request) {
  const TapeConstraints& c = request.constraints;
  std::string out;
  if (c.in_order) out += "Order of the songs: as listed, side A then side B\n";
  if (!c.together.empty()) {
    out += request.together_from_albums ? "Albums kept together: " : "Kept together: ";
    out += song_ranges_text(c.together) + "\n";
  }
  if (!c.side_a.empty()) out += "On side A: " + song_ranges_text(c.side_a) + "\n";
  if (!c.side_b.empty()) out += "On side B: " + song_ranges_text(c.side_b) + "\n";
  if (!out.empty()) report_.write(out);
}

void ReportWriter::write_count(std::string_view count) {
  std::string out = "\nCombinations within the window: ";
  out += count;
  out += '\n';
  report_.write(out);
}

void ReportWriter::write_combination(Subset subset, const int* songs, int count, int unchanged,
                                     TimeValue RunTime, std::int64_t number) {
  // The songs appear lowest number first, and songs[] holds them highest
  // first. Successive combinations mostly differ only in their lowest songs,
  // so the text of the last block's songs is kept from block to block,
  // built from its end: the text of its songs [i..0] is
  // last_text_[last_start_[i], end). Only the records that changed since
  // the last block are copied again.
  int same = std::min(unchanged, last_count_);
  while (same < count && same < last_count_ && last_songs_[same] == songs[same]) ++same;
  std::size_t start = same == 0 ? last_end_ : last_start_[same - 1];
  for (int record = same; record < count; ++record) {
    std::string_view text = song_text(songs[record]);
    copy_back(&last_text_[start], text.data() + text.size(), text.size());
    start -= text.size();
    last_songs_[record] = songs[record];
    last_start_[record] = start;
  }
  last_count_ = count;
  const std::string_view text_of_songs(last_text_.data() + start, last_end_ - start);

  // A block of ordinary titles is assembled in place; one with very long
  // titles has them written apart, so no block needs a buffer of its size.
  const bool in_place = text_of_songs.size() <= Output::kMaxReserve - kBlockHeadMax - kTextSpare;
  char* p = report_.reserve(kBlockHeadMax + (in_place ? text_of_songs.size() + kTextSpare : 0));
  p = put_text(p, kBlockStart);
  p = put_total_time(p, RunTime - gap_);
  p = put_text(p, kPermutation);
  p = put_decimal(p, subset);
  p = put_text(p, kCombination);
  p = put_decimal(p, number);
  if (to_file()) {
    char* progress = console_.reserve(24);
    *progress = ' ';
    console_.commit(put_decimal(progress + 1, number));
  }
  *p++ = '\n';
  if (short_format_) p = put_text(p, kSongSequence);
  if (in_place) {
    report_.commit(put_text_in_pieces(p, text_of_songs));
  } else {
    report_.commit(p);
    report_.write(text_of_songs);
  }
}

void ReportWriter::append_songs(std::string& out, const int* songs, int count) const {
  if (short_format_) out += kSongSequence;
  for (int record = count - 1; record >= 0; --record) out += song_text(songs[record]);
}

void ReportWriter::write_plan(Subset a, const int* songs_a, int count_a, TimeValue total_a,
                              Subset b, const int* songs_b, int count_b, TimeValue total_b,
                              std::int64_t number) {
  std::string& out = plan_;
  out.assign("\n------------------------------\nSide A, total time of ");
  append_total_time(out, total_a - gap_);
  out += kPermutation;
  append_decimal(out, a);
  out += kCombination;
  append_decimal(out, number);
  out += '\n';
  append_songs(out, songs_a, count_a);
  // Side B starts a line of its own, even after a title without a line end.
  if (out.back() != '\n') out += '\n';
  out += "Side B, total time of ";
  append_total_time(out, total_b - gap_);
  out += kPermutation;
  append_decimal(out, b);
  out += '\n';
  append_songs(out, songs_b, count_b);
  report_.write(out);
  if (to_file()) {
    std::string progress = " ";
    append_decimal(progress, number);
    console_.write(progress);
  }
}

}  // namespace reelcalc
