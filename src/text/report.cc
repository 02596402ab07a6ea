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

// Song texts go into the tape text from its end backwards, in pieces of a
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
  tape_end_ = song_bytes_.size();  // kPiece to spare before the tape
  tape_text_.resize(tape_end_ + kTextSpare);
  tape_.resize(list.number_of_songs);
  tape_start_.resize(list.number_of_songs);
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

void ReportWriter::write_count(std::string_view count) {
  std::string out = "\nCombinations within the window: ";
  out += count;
  out += '\n';
  report_.write(out);
}

void ReportWriter::write_combination(Subset x, const int* tape, int z, int kept, TimeValue RunTime,
                                     std::int64_t combo) {
  // The songs appear lowest number first, and tape[] holds them highest
  // first. Successive combinations mostly differ only in their lowest songs,
  // so the text of the tape is kept from block to block, built from its end:
  // the text of tape[i..0] is tape_text_[tape_start_[i], end). Only the
  // records that changed since the last block are copied again.
  int same = std::min(kept, tape_size_);
  while (same < z && same < tape_size_ && tape_[same] == tape[same]) ++same;
  std::size_t start = same == 0 ? tape_end_ : tape_start_[same - 1];
  for (int record = same; record < z; ++record) {
    std::string_view text = song_text(tape[record]);
    copy_back(&tape_text_[start], text.data() + text.size(), text.size());
    start -= text.size();
    tape_[record] = tape[record];
    tape_start_[record] = start;
  }
  tape_size_ = z;
  const std::string_view songs(tape_text_.data() + start, tape_end_ - start);

  // A block of ordinary titles is assembled in place; one with very long
  // titles has them written apart, so no block needs a buffer of its size.
  const bool in_place = songs.size() <= Output::kMaxReserve - kBlockHeadMax - kTextSpare;
  char* p = report_.reserve(kBlockHeadMax + (in_place ? songs.size() + kTextSpare : 0));
  p = put_text(p, kBlockStart);
  p = put_total_time(p, RunTime - gap_);
  p = put_text(p, kPermutation);
  p = put_decimal(p, x);
  p = put_text(p, kCombination);
  p = put_decimal(p, combo);
  if (to_file()) {
    char* progress = console_.reserve(24);
    *progress = ' ';
    console_.commit(put_decimal(progress + 1, combo));
  }
  *p++ = '\n';
  if (short_format_) p = put_text(p, kSongSequence);
  if (in_place) {
    report_.commit(put_text_in_pieces(p, songs));
  } else {
    report_.commit(p);
    report_.write(songs);
  }
}

void ReportWriter::append_songs(std::string& out, const int* tape, int z) const {
  if (short_format_) out += kSongSequence;
  for (int record = z - 1; record >= 0; --record) out += song_text(tape[record]);
}

void ReportWriter::write_plan(Subset a, const int* tape_a, int za, TimeValue total_a, Subset b,
                              const int* tape_b, int zb, TimeValue total_b, std::int64_t combo) {
  std::string& out = plan_;
  out.assign("\n------------------------------\nSide A, total time of ");
  append_total_time(out, total_a - gap_);
  out += kPermutation;
  append_decimal(out, a);
  out += kCombination;
  append_decimal(out, combo);
  out += '\n';
  append_songs(out, tape_a, za);
  // Side B starts a line of its own, even after a title without a line end.
  if (out.back() != '\n') out += '\n';
  out += "Side B, total time of ";
  append_total_time(out, total_b - gap_);
  out += kPermutation;
  append_decimal(out, b);
  out += '\n';
  append_songs(out, tape_b, zb);
  report_.write(out);
  if (to_file()) {
    std::string progress = " ";
    append_decimal(progress, combo);
    console_.write(progress);
  }
}

}  // namespace reelcalc
