#include "report.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace reelcalc {

void append_decimal(std::string& out, Subset value) {
  char digits[40];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + static_cast<unsigned>(value % 10));
    value /= 10;
  } while (value != 0);
  out.append(p, end);
}

void append_decimal(std::string& out, std::int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

Output::Output(int fd) : fd_(fd) { buffer_.reserve(kFlushAt * 2); }

Output::Output() : fd_(-1) {}

bool Output::flush() {
  if (fd_ < 0) return true;
  if (error_ != 0) {
    buffer_.clear();
    return false;
  }
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return error_ == 0;
}

ReportWriter::ReportWriter(const SongList& list, bool short_format, Output& console,
                           Output& report)
    : list_(list), short_format_(short_format), console_(console), report_(report) {
  song_text_.resize(list.All_Songs.size());
  for (int k = 1; k <= list.number_of_songs; ++k) {
    std::string& text = song_text_[k];
    if (short_format_) {
      append_decimal(text, std::int64_t{k});
      text += ' ';
    } else {
      text = "Song (";
      append_decimal(text, std::int64_t{k});
      text += ") ";
      text += list.All_Songs[k].Title;
    }
  }
}

void ReportWriter::write_star_list() {
  std::string& out = report_.buffer();
  out += "Only those combinations with the following songs will be reported:\n";
  for (int k = 1; k <= list_.number_of_songs; ++k) {
    const Song& song = list_.All_Songs[k];
    if (!song.starred()) continue;
    out += "\t(";
    append_decimal(out, std::int64_t{k});
    out += ")\t";
    out.append(song.Title, 1);
  }
  report_.done_appending();
}

void ReportWriter::write_input_name(std::string_view input_file) {
  std::string& out = report_.buffer();
  out += "\nInput filename: ";
  out += input_file;
  out += '\n';
  report_.done_appending();
}

void ReportWriter::write_limits() {
  std::string& out = report_.buffer();
  out += "\nMinimum time: ";
  out += list_.Min_Time;
  out += "\nMaximum time: ";
  out += list_.Max_Time;
  out += '\n';
  report_.done_appending();
}

void ReportWriter::write_combination(Subset x, const int* tape, int z, TimeValue RunTime,
                                     std::int64_t combo) {
  if (to_file()) {
    std::string& progress = console_.buffer();
    progress += ' ';
    append_decimal(progress, combo);
    console_.done_appending();
  }
  std::string& out = report_.buffer();
  out += "\n------------------------------\nTotal time of ";
  append_total_time(out, RunTime);
  out += "\tPermutation: ";
  append_decimal(out, x);
  out += "\t  Combination: ";
  append_decimal(out, combo);
  out += '\n';
  if (short_format_) out += "Song sequence: ";
  for (int record = z - 1; record >= 0; --record) out += song_text_[tape[record]];
  report_.done_appending();
}

}  // namespace reelcalc
