#include "run/run_sequence.h"

#include <cstring>
#include <ios>
#include <istream>
#include <streambuf>

#include "port/input_files.h"
#include "run/step_status.h"
#include "text/ascii_text.h"
#include "text/notices.h"
#include "text/options.h"
#include "text/playlists_option.h"
#include "text/printable.h"
#include "text/song_list_reader.h"
#include "text/tape_options.h"
#include "text/write_report.h"

namespace reelcalc {
namespace {

// Reads a handle of the environment through a buffer. A failed read is
// thrown, so that the stream reading it turns bad instead of seeing a
// silent end.
class EnvInput : public std::streambuf {
 public:
  EnvInput(Env& env, int handle) : env_(env), handle_(handle) {}
  int error() const { return error_; }  // the errno of a failed read

 protected:
  int_type underflow() override {
    const long n = env_.read(handle_, buffer_, sizeof buffer_, &error_);
    if (n < 0) throw std::ios_base::failure("read");
    if (n == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  Env& env_;
  int handle_;
  int error_ = 0;
  char buffer_[1 << 16];
};

// A name as the console shows it: upper case, and where the console is a
// terminal with what it would take for commands escaped.
std::string console_name(const std::string& name, bool terminal) {
  std::string upper = upper_case(name);
  return terminal ? printable_for_terminal(upper) : upper;
}

// The list as a terminal shows it in the report: every control character
// of a title a blank, as reelcalc-list writes titles, so that none reaches
// the terminal as a command. A report file keeps the titles' bytes.
SongList with_titles_for_terminal(const SongList& list) {
  SongList shown = list;
  for (Song& song : shown.All_Songs) {
    std::string& title = song.Title;
    const bool line_end = !title.empty() && title.back() == '\n';
    title = controls_blanked(std::string_view(title).substr(0, title.size() - line_end)) +
            (line_end ? "\n" : "");
  }
  return shown;
}

// The run of reelcalc in its steps. Each step reads what the steps before
// it left in the run and ends the run where it must refuse; the console is
// flushed once, at the end, whatever ended the run.
class ReelcalcRun {
 public:
  ReelcalcRun(const std::vector<std::string>& args, const RunFacts& facts, Env& env,
              RunStreams& streams, RunMade* made)
      : args_(args),
        facts_(facts),
        env_(env),
        streams_(streams),
        made_(made),
        console_(streams.console()) {}

  int run() {
    const StepStatus ended = run_steps(
        *this,
        {&ReelcalcRun::read_options, &ReelcalcRun::open_input, &ReelcalcRun::check_outputs,
         &ReelcalcRun::read_list, &ReelcalcRun::prepare_outputs, &ReelcalcRun::answer,
         &ReelcalcRun::create_reports, &ReelcalcRun::write_answer, &ReelcalcRun::write_playlists});
    return finish(ended.ends() ? ended.status() : status_);
  }

 private:
  StepStatus read_options();
  StepStatus open_input();
  StepStatus check_outputs();
  StepStatus read_list();
  StepStatus prepare_outputs();
  StepStatus answer();
  StepStatus create_reports();
  StepStatus write_answer();
  StepStatus write_playlists();

  void write_answer_file();
  // Finds the answer as it is written, with a long count's progress shown.
  void answer_live(const SongList& list, Output& console, Output& report);
  bool playlists_asked() const { return !options_.playlists.empty(); }
  void print_error(std::string_view message) {
    // Names and titles from outside may hold what a terminal takes for commands.
    streams_.error(error_line(printable_for_terminal(message)));
  }
  int finish(int status);

  const std::vector<std::string>& args_;
  const RunFacts& facts_;
  Env& env_;
  RunStreams& streams_;
  RunMade* made_;
  Output& console_;
  int status_ = 0;  // 1 once an output has failed, the run going on

  Options options_;
  bool from_stdin_ = false;
  int input_ = Env::kNoHandle;
  FileInfo input_info_;
  FileInfo console_info_;
  bool console_is_terminal_ = false;

  SongList list_;
  std::string rest_;  // what follows the list: the song sources
  SongList shown_list_;

  Playlists playlists_;
  std::vector<ReportedBlock> blocks_;
  std::string input_file_;
  std::string report_input_file_;
  std::string output_file_;
  RunSettings settings_;
  Output held_console_;
  Output held_report_;
  int report_ = Env::kNoHandle;
};

int ReelcalcRun::finish(int status) {
  if (!console_.flush()) {
    print_error(std::string("cannot write to standard output: ") + std::strerror(console_.error()));
    return 1;
  }
  return status;
}

// The command line: the texts that need no list, then the options after
// the list's name.
StepStatus ReelcalcRun::read_options() {
  if (args_.empty()) {
    console_.write(usage_text());
    return StepStatus::end(0);
  }
  const std::string& first = args_[0];
  if (first == "--help" || first == "-h" || first == "/?") {
    console_.write(help_text());
    return StepStatus::end(0);
  }
  if (first == "--version") {
    console_.write(version_text(facts_.version));
    return StepStatus::end(0);
  }
  std::string option_error;
  if (!parse_options(std::vector<std::string>(args_.begin() + 1, args_.end()), options_,
                     option_error)) {
    print_error(option_error);
    return StepStatus::end(1);
  }
  for (const std::string& warning : options_.warnings) print_error(warning);
  return StepStatus::next();
}

StepStatus ReelcalcRun::open_input() {
  const std::string& first = args_[0];
  // "-" reads the list from standard input, which is then named "-". One
  // open only for writing (a closed standard input held so) has no list.
  from_stdin_ = first == "-";
  int error = 0;
  input_ = from_stdin_ ? env_.standard_input() : env_.open_to_read(first, &error);
  if (input_ != Env::kNoHandle) {
    input_info_ = env_.info(input_);
    if (!input_info_.exists() || input_info_.kind == FileInfo::Kind::kFolder ||
        !input_info_.readable) {
      if (!from_stdin_) env_.close(input_);
      input_ = Env::kNoHandle;
    }
  }
  if (input_ == Env::kNoHandle) {
    console_.write(missing_input_notice(printable_for_terminal(first)));
    return StepStatus::end(1);
  }
  // A terminal or /dev/null loses nothing to an output named after it.
  if (input_info_.kind == FileInfo::Kind::kDevice) input_info_ = FileInfo();
  return StepStatus::next();
}

// A report written over the song list would destroy it (or, for a named
// pipe, wait for a reader forever); one written into the file that takes
// the console would interleave the two.
StepStatus ReelcalcRun::check_outputs() {
  InputFiles inputs;
  inputs.add(input_info_);
  const int standard_output = env_.standard_output();
  if (standard_output != Env::kNoHandle) console_info_ = env_.info(standard_output);
  if (console_info_.kind == FileInfo::Kind::kDevice) console_info_ = FileInfo();
  for (const ReportOption& option : options_.reports) {
    std::string refusal;
    const FileInfo named = env_.info(option.name);
    if (inputs.holds(named)) {
      refusal = overwrite_input_message(shown_name(option.name));
    } else if (named.same_file(console_info_)) {
      refusal = console_file_message(shown_name(option.name));
    }
    if (!refusal.empty()) {
      print_error(refusal);
      if (!from_stdin_) env_.close(input_);
      return StepStatus::end(1);
    }
  }
  console_is_terminal_ = standard_output != Env::kNoHandle && env_.is_terminal(standard_output);
  return StepStatus::next();
}

StepStatus ReelcalcRun::read_list() {
  // Escape codes would only garble a redirected report.
  if (console_is_terminal_) console_.write("\x1b[H\x1b[2J");
  EnvInput input_buffer(env_, input_);
  std::istream input_stream(&input_buffer);
  // The song sources follow the list; only --playlists and --albums read
  // that far.
  const ReadStatus read_status =
      read_song_list(input_stream, list_, playlists_asked() || options_.albums ? &rest_ : nullptr);
  env_.close(input_);
  if (read_status != ReadStatus::kOk) {
    print_error(
        list_read_failure(read_status, shown_name(args_[0]), std::strerror(input_buffer.error())));
    return StepStatus::end(1);
  }
  if (options_.request.sides && !all_times_non_negative(list_)) {
    print_error(kSidesNeedNoNegativeTimes);
    return StepStatus::end(1);
  }
  std::string tape_refusal;
  if (!resolve_tape_options(list_, rest_, options_.albums, options_.request, tape_refusal)) {
    print_error(tape_refusal);
    return StepStatus::end(1);
  }
  if (console_is_terminal_) shown_list_ = with_titles_for_terminal(list_);
  return StepStatus::next();
}

// Every playlist is checked before any file is created, so that a refused
// run leaves everything as it was; and the report's settings are made.
StepStatus ReelcalcRun::prepare_outputs() {
  const std::string& first = args_[0];
  if (playlists_asked()) {
    PlaylistRun run = playlist_run(options_, list_, first);
    run.list = input_info_;
    run.console = console_info_;
    std::string refusal;
    if (!playlists_.prepare(run, list_, rest_, env_, &refusal)) {
      print_error(refusal);
      return StepStatus::end(1);
    }
  }
  input_file_ = console_name(first, console_is_terminal_);
  report_input_file_ = upper_case(first);
  if (!options_.reports.empty()) {
    const std::string& upper_name = options_.reports.back().upper_name;
    output_file_ = console_is_terminal_ ? printable_for_terminal(upper_name) : upper_name;
  }
  settings_ = run_settings(options_, input_file_, output_file_);
  settings_.method = facts_.method;
  settings_.report_input_file = report_input_file_;
  return StepStatus::next();
}

// With playlists the blocks are found first, in memory: every audio file
// they name is checked before the report or a playlist is created. The
// report of at most 99 blocks is small. Without, the answer is found as it
// is written (write_answer), so that a long count shows how far it has come.
StepStatus ReelcalcRun::answer() {
  if (!playlists_asked()) return StepStatus::next();
  settings_.blocks = &blocks_;
  held_console_.write(list_read_notices(list_, input_file_, options_));
  const bool to_console = options_.reports.empty();
  write_report(console_is_terminal_ && to_console ? shown_list_ : list_, settings_, held_console_,
               to_console ? held_console_ : held_report_);
  std::string refusal;
  if (facts_.songs_visible && !playlists_.audio_present(list_, blocks_, &refusal)) {
    print_error(refusal);
    return StepStatus::end(1);
  }
  return StepStatus::next();
}

// The report files are created only once the list has been read, so that
// a run that cannot read its list leaves an old report as it was.
StepStatus ReelcalcRun::create_reports() {
  std::vector<std::string> open_failures;
  for (const ReportOption& option : options_.reports) {
    if (report_ != Env::kNoHandle) env_.close(report_);  // a file named only earlier stays empty
    int error = 0;
    report_ = env_.create_or_empty(option.name, &error);
    if (report_ == Env::kNoHandle) {
      open_failures.push_back(
          cannot_create_report_message(shown_name(option.name), std::strerror(error)));
    }
  }
  if (!open_failures.empty()) {
    console_.flush();  // keep the messages below the cleared screen
    for (const std::string& message : open_failures) print_error(message);
    status_ = 1;
  }
  return StepStatus::next();
}

StepStatus ReelcalcRun::write_answer() {
  if (report_ != Env::kNoHandle) {
    write_answer_file();
  } else if (playlists_asked() && options_.reports.empty()) {
    console_.write(held_console_.text());
  } else {
    // No report file: the report goes to the console (found again where
    // it was held for a file that could not be created).
    console_.write(list_read_notices(list_, input_file_, options_));
    blocks_.clear();
    answer_live(console_is_terminal_ ? shown_list_ : list_, console_, console_);
  }
  return StepStatus::next();
}

void ReelcalcRun::write_answer_file() {
  Output& report_output = streams_.report_file(report_);
  if (playlists_asked()) {
    console_.write(held_console_.text());
    report_output.write(held_report_.text());
  } else {
    console_.write(list_read_notices(list_, input_file_, options_));
    answer_live(list_, console_, report_output);
  }
  bool written = report_output.flush();
  int failure = report_output.error();
  if (int closed = env_.close(report_); closed != 0 && written) {
    written = false;
    failure = closed;
  }
  if (!written) {
    print_error(cannot_write_report_message(shown_name(options_.reports.back().name),
                                            std::strerror(failure)));
    status_ = 1;
  }
}

void ReelcalcRun::answer_live(const SongList& list, Output& console, Output& report) {
  // A long count shows how far it has come, where someone can watch it.
  settings_.progress = streams_.progress();
  write_report(list, settings_, console, report);
  streams_.progress_done();
}

StepStatus ReelcalcRun::write_playlists() {
  if (!playlists_asked()) return StepStatus::next();
  if (blocks_.empty()) {
    console_.flush();  // the message comes after the report
    print_error(kNoPlaylistWritten);
  }
  const std::vector<PlaylistFile> files = playlists_.files(list_, options_.request.gap, blocks_);
  if (made_ != nullptr) {
    for (const PlaylistFile& file : files) made_->playlists.push_back(file.name);
  }
  std::string failed;
  if (int failure = playlists_.write_all(files, &failed)) {
    console_.flush();  // the message comes after the report
    print_error(cannot_write_playlist_message(failed, std::strerror(failure)));
    status_ = 1;
  }
  return StepStatus::next();
}

}  // namespace

int run_sequence(const std::vector<std::string>& args, const RunFacts& facts, Env& env,
                 RunStreams& streams, RunMade* made) {
  return ReelcalcRun(args, facts, env, streams, made).run();
}

}  // namespace reelcalc
