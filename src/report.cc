#include "report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

namespace reelcalc {
namespace {

// Reports can run to millions of blocks, so numbers are written straight
// into the output buffer, two digits at a time, rather than through printf.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

[[gnu::always_inline]] inline char* put_pair(char* p, std::uint32_t two_digits) {
  std::memcpy(p, kDigitPairs + two_digits * 2, 2);
  return p + 2;
}

// Exactly four digits, with leading zeros.
[[gnu::always_inline]] inline char* put_four(char* p, std::uint32_t v) {
  return put_pair(put_pair(p, v / 100), v % 100);
}

// Below 10000, without leading zeros.
[[gnu::always_inline]] inline char* put_small(char* p, std::uint32_t v) {
  if (v < 10) {
    *p = static_cast<char>('0' + v);
    return p + 1;
  }
  if (v < 100) return put_pair(p, v);
  if (v < 1000) {
    *p = static_cast<char>('0' + v / 100);
    return put_pair(p + 1, v % 100);
  }
  return put_four(p, v);
}

// Exactly eight digits; the halves are independent, so their divisions
// overlap.
[[gnu::always_inline]] inline char* put_eight(char* p, std::uint32_t v) {
  return put_four(put_four(p, v / 10000), v % 10000);
}

// Below 10^8, without leading zeros.
[[gnu::always_inline]] inline char* put_medium(char* p, std::uint32_t v) {
  if (v < 10000) return put_small(p, v);
  return put_four(put_small(p, v / 10000), v % 10000);
}

// Writes v at p without leading zeros; returns the end.
[[gnu::always_inline]] inline char* put_decimal(char* p, std::uint64_t v) {
  constexpr std::uint64_t kTen8 = 100000000;
  if (v < kTen8) return put_medium(p, static_cast<std::uint32_t>(v));
  if (v < kTen8 * kTen8) {
    p = put_medium(p, static_cast<std::uint32_t>(v / kTen8));
  } else {
    p = put_small(p, static_cast<std::uint32_t>(v / (kTen8 * kTen8)));
    p = put_eight(p, static_cast<std::uint32_t>(v / kTen8 % kTen8));
  }
  return put_eight(p, static_cast<std::uint32_t>(v % kTen8));
}

// Subset numbers beyond 64 bits, in pieces of 16 digits.
char* put_wide_decimal(char* p, Subset v) {
  constexpr std::uint64_t kTen16 = 10000000000000000ull;
  if ((v >> 64) == 0) return put_decimal(p, static_cast<std::uint64_t>(v));
  p = put_wide_decimal(p, v / kTen16);
  std::uint64_t low = static_cast<std::uint64_t>(v % kTen16);
  p = put_eight(p, static_cast<std::uint32_t>(low / 100000000));
  return put_eight(p, static_cast<std::uint32_t>(low % 100000000));
}

// Up to 39 digits.
[[gnu::always_inline]] inline char* put_decimal(char* p, Subset v) {
  if ((v >> 64) == 0) return put_decimal(p, static_cast<std::uint64_t>(v));
  return put_wide_decimal(p, v);
}

// Up to 20 characters.
[[gnu::always_inline]] inline char* put_decimal(char* p, std::int64_t v) {
  std::uint64_t magnitude = static_cast<std::uint64_t>(v);
  if (v < 0) {
    *p++ = '-';
    magnitude = std::uint64_t{0} - magnitude;
  }
  return put_decimal(p, magnitude);
}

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
constexpr std::size_t kBlockHeadMax = kBlockStart.size() + kTotalTimeMax + kPermutation.size() + 39 +
                                      kCombination.size() + 20 + 1 + kSongSequence.size();

// Writes all n bytes to fd; returns 0 or the errno of the failure.
int write_fully(int fd, const char* bytes, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t written = ::write(fd, bytes + done, n - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

}  // namespace

// One thread that writes one chunk at a time for an Output.
class Output::Background {
 public:
  // Throws std::system_error when no thread can be started.
  explicit Background(int fd) : fd_(fd), thread_([this] { serve(); }) {}

  ~Background() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // Starts writing bytes[0, n), which must stay untouched until wait().
  void start(const char* bytes, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ = bytes;
      size_ = n;
      busy_ = true;
    }
    changed_.notify_all();
  }

  // Waits until the last chunk is written; returns 0 or its errno.
  int wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return error_;
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return busy_ || quit_; });
      if (!busy_) return;
      lock.unlock();
      int error = write_fully(fd_, bytes_, size_);
      lock.lock();
      error_ = error;
      busy_ = false;
      changed_.notify_all();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* bytes_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool quit_ = false;
  int error_ = 0;
  std::thread thread_;  // last, so that it starts once the rest is ready
};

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

// Out of line, where Background is complete; its own destructor finishes the
// chunk it is writing.
Output::~Output() = default;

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
  error_ = write_fully(fd_, bytes, n);
  return error_ == 0;
}

void Output::wait_for_background() {
  if (!background_) return;
  int error = background_->wait();
  if (error_ == 0) error_ = error;
}

void Output::hand_off() {
  wait_for_background();
  if (error_ == 0 && !background_) {
    try {
      spare_.reset(new char[capacity_]);
      background_ = std::make_unique<Background>(fd_);
    } catch (const std::system_error&) {
      // Without a thread the chunks are written in turn, as flush() does.
      spare_.reset();
      flush();
      return;
    }
  }
  if (error_ == 0) {
    data_.swap(spare_);
    background_->start(spare_.get(), size_);
  }
  size_ = 0;
}

bool Output::flush() {
  if (fd_ < 0) return true;
  wait_for_background();
  if (error_ == 0 && size_ != 0) write_all(data_.get(), size_);
  size_ = 0;
  return error_ == 0;
}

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

void ReportWriter::write_combination(Subset x, const int* tape, int z, int kept,
                                     TimeValue RunTime, std::int64_t combo) {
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
