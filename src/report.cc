#include "report.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace reelcalc {
namespace {

// Reports can run to millions of blocks, so numbers are written straight
// into the output buffer, two digits at a time, rather than through printf.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

int digit_count(std::uint64_t v) {
  int count = 1;
  for (;;) {
    if (v < 10) return count;
    if (v < 100) return count + 1;
    if (v < 1000) return count + 2;
    if (v < 10000) return count + 3;
    v /= 10000;
    count += 4;
  }
}

// Writes the digits of v at p, exactly `count` of them (leading zeros when v
// has fewer); returns the end.
char* put_digits(char* p, std::uint64_t v, int count) {
  char* end = p + count;
  char* q = end;
  while (q - p >= 2) {
    q -= 2;
    std::memcpy(q, kDigitPairs + (v % 100) * 2, 2);
    v /= 100;
  }
  if (q != p) *p = static_cast<char>('0' + v % 10);
  return end;
}

char* put_decimal(char* p, std::uint64_t v) { return put_digits(p, v, digit_count(v)); }

// Up to 39 digits.
char* put_decimal(char* p, Subset v) {
  if ((v >> 64) == 0) return put_decimal(p, static_cast<std::uint64_t>(v));
  constexpr std::uint64_t kTen19 = 10000000000000000000ull;
  p = put_decimal(p, v / kTen19);
  return put_digits(p, static_cast<std::uint64_t>(v % kTen19), 19);
}

// Up to 20 characters.
char* put_decimal(char* p, std::int64_t v) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    magnitude = std::uint64_t{0} - magnitude;
  }
  return put_decimal(p, magnitude);
}

// The total as format_total_time gives it, up to 24 characters.
char* put_total_time(char* p, TimeValue total) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(total);
  if (total < 0) {
    *p++ = '-';
    magnitude = std::uint64_t{0} - magnitude;
  }
  p = put_decimal(p, magnitude / 60);
  *p++ = ':';
  std::memcpy(p, kDigitPairs + (magnitude % 60) * 2, 2);
  return p + 2;
}

char* put_text(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

constexpr std::string_view kBlockStart = "\n------------------------------\nTotal time of ";
constexpr std::string_view kPermutation = "\tPermutation: ";
constexpr std::string_view kCombination = "\t  Combination: ";
constexpr std::string_view kSongSequence = "Song sequence: ";
// The longest head of a block, up to its first song.
constexpr std::size_t kBlockHeadMax = kBlockStart.size() + 24 + kPermutation.size() + 39 +
                                      kCombination.size() + 20 + 1 + kSongSequence.size();

}  // namespace

void append_decimal(std::string& out, Subset value) {
  char digits[40];
  out.append(digits, put_decimal(digits, value));
}

void append_decimal(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, put_decimal(digits, value));
}

Output::Output(int fd)
    : fd_(fd), data_(new char[kFlushAt + kMaxReserve]), capacity_(kFlushAt + kMaxReserve) {}

Output::Output() : fd_(-1), data_(new char[4096]), capacity_(4096) {}

void Output::make_room(std::size_t n) {
  if (fd_ >= 0) {
    flush();
    if (capacity_ >= n) return;
  }
  std::size_t capacity = capacity_ * 2 > size_ + n ? capacity_ * 2 : size_ + n;
  std::unique_ptr<char[]> data(new char[capacity]);
  std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void Output::write(std::string_view bytes) {
  if (fd_ >= 0 && bytes.size() >= kMaxReserve) {
    // A long piece (a huge title) goes out as it is, without a copy.
    if (flush()) write_all(bytes.data(), bytes.size());
    return;
  }
  char* p = reserve(bytes.size());
  std::memcpy(p, bytes.data(), bytes.size());
  commit(p + bytes.size());
}

bool Output::write_all(const char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t written = ::write(fd_, bytes + done, n - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool Output::flush() {
  if (fd_ < 0) return true;
  if (error_ == 0 && size_ != 0) write_all(data_.get(), size_);
  size_ = 0;
  return error_ == 0;
}

ReportWriter::ReportWriter(const SongList& list, bool short_format, Output& console,
                           Output& report)
    : list_(list), short_format_(short_format), console_(console), report_(report) {
  song_start_.assign(list.number_of_songs + 2, 0);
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

void ReportWriter::write_combination(Subset x, const int* tape, int z, TimeValue RunTime,
                                     std::int64_t combo) {
  if (to_file()) {
    char* p = console_.reserve(24);
    *p++ = ' ';
    console_.commit(put_decimal(p, combo));
  }

  std::size_t songs = 0;
  for (int record = 0; record < z; ++record) {
    songs += song_start_[tape[record] + 1] - song_start_[tape[record]];
  }
  // A block of ordinary titles is assembled in place; one with very long
  // titles has them written piece by piece, so no block needs a buffer of
  // its own size.
  bool in_place = songs <= Output::kMaxReserve - kBlockHeadMax;
  char* p = report_.reserve(kBlockHeadMax + (in_place ? songs : 0));
  p = put_text(p, kBlockStart);
  p = put_total_time(p, RunTime);
  p = put_text(p, kPermutation);
  p = put_decimal(p, x);
  p = put_text(p, kCombination);
  p = put_decimal(p, combo);
  *p++ = '\n';
  if (short_format_) p = put_text(p, kSongSequence);
  if (in_place) {
    for (int record = z - 1; record >= 0; --record) p = put_text(p, song_text(tape[record]));
    report_.commit(p);
  } else {
    report_.commit(p);
    for (int record = z - 1; record >= 0; --record) report_.write(song_text(tape[record]));
  }
}

}  // namespace reelcalc
