#include "text/run_sequence.h"

#include <cstring>
#include <ios>
#include <istream>
#include <streambuf>

#include "port/input_files.h"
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

}  // namespace

int run_sequence(const std::vector<std::string>& args, const RunFacts& facts, Env& env,
                 RunStreams& streams) {
  Output& console = streams.console();
  auto print_error = [&](std::string_view message) {
    // Names and titles from outside may hold what a terminal takes for commands.
    streams.error(error_line(printable_for_terminal(message)));
  };
  auto finish = [&](int status) {
    if (!console.flush()) {
      print_error(std::string("cannot write to standard output: ") +
                  std::strerror(console.error()));
      return 1;
    }
    return status;
  };

  if (args.empty()) {
    console.write(usage_text());
    return finish(0);
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h" || first == "/?") {
    console.write(help_text());
    return finish(0);
  }
  if (first == "--version") {
    console.write(version_text(facts.version));
    return finish(0);
  }

  Options options;
  std::string option_error;
  if (!parse_options(std::vector<std::string>(args.begin() + 1, args.end()), options,
                     option_error)) {
    print_error(option_error);
    return finish(1);
  }
  for (const std::string& warning : options.warnings) print_error(warning);
  const SearchRequest& request = options.request;

  // "-" reads the list from standard input, which is then named "-". One
  // open only for writing (a closed standard input held so) has no list.
  const bool from_stdin = first == "-";
  int error = 0;
  int input = from_stdin ? env.standard_input() : env.open_to_read(first, &error);
  FileInfo input_info;
  if (input != Env::kNoHandle) {
    input_info = env.info(input);
    if (!input_info.exists() || input_info.kind == FileInfo::Kind::kFolder ||
        !input_info.readable) {
      if (!from_stdin) env.close(input);
      input = Env::kNoHandle;
    }
  }
  if (input == Env::kNoHandle) {
    console.write(missing_input_notice(printable_for_terminal(first)));
    return finish(1);
  }
  // A terminal or /dev/null loses nothing to an output named after it.
  if (input_info.kind == FileInfo::Kind::kDevice) input_info = FileInfo();
  InputFiles inputs;
  inputs.add(input_info);

  // A report written over the song list would destroy it (or, for a named
  // pipe, wait for a reader forever); one written into the file that takes
  // the console would interleave the two.
  const int standard_output = env.standard_output();
  FileInfo console_info;
  if (standard_output != Env::kNoHandle) console_info = env.info(standard_output);
  if (console_info.kind == FileInfo::Kind::kDevice) console_info = FileInfo();
  for (const ReportOption& option : options.reports) {
    std::string refusal;
    const FileInfo named = env.info(option.name);
    if (inputs.holds(named)) {
      refusal = overwrite_input_message(shown_name(option.name));
    } else if (named.same_file(console_info)) {
      refusal = console_file_message(shown_name(option.name));
    }
    if (!refusal.empty()) {
      print_error(refusal);
      if (!from_stdin) env.close(input);
      return finish(1);
    }
  }

  // Escape codes would only garble a redirected report.
  const bool console_is_terminal =
      standard_output != Env::kNoHandle && env.is_terminal(standard_output);
  if (console_is_terminal) console.write("\x1b[H\x1b[2J");

  SongList list;
  EnvInput input_buffer(env, input);
  std::istream input_stream(&input_buffer);
  // The song sources follow the list; only --playlists reads that far.
  std::string rest;
  const bool playlists_asked = !options.playlists.empty();
  ReadStatus read_status =
      read_song_list(input_stream, list, playlists_asked || options.albums ? &rest : nullptr);
  env.close(input);
  if (read_status != ReadStatus::kOk) {
    print_error(
        list_read_failure(read_status, shown_name(first), std::strerror(input_buffer.error())));
    return finish(1);
  }
  if (request.sides && !all_times_non_negative(list)) {
    print_error(kSidesNeedNoNegativeTimes);
    return finish(1);
  }
  std::string tape_refusal;
  if (!resolve_tape_options(list, rest, options.albums, options.request, tape_refusal)) {
    print_error(tape_refusal);
    return finish(1);
  }

  const SongList shown_list = console_is_terminal ? with_titles_for_terminal(list) : SongList();

  // Every playlist is checked before any file is created, so that a refused
  // run leaves everything as it was.
  Playlists playlists;
  std::vector<ReportedBlock> blocks;
  if (playlists_asked) {
    PlaylistRun run = playlist_run(options, list, first);
    run.list = input_info;
    run.console = console_info;
    std::string refusal;
    if (!playlists.prepare(run, list, rest, env, &refusal)) {
      print_error(refusal);
      return finish(1);
    }
  }

  const std::string input_file = console_name(first, console_is_terminal);
  const std::string report_input_file = upper_case(first);
  std::string output_file;
  if (!options.reports.empty()) {
    output_file = console_is_terminal ? printable_for_terminal(options.reports.back().upper_name)
                                      : options.reports.back().upper_name;
  }
  RunSettings settings = run_settings(options, input_file, output_file);
  settings.method = facts.method;
  settings.report_input_file = report_input_file;

  // With playlists the blocks are found first, in memory: every audio file
  // they name is checked before the report or a playlist is created. The
  // report of at most 99 blocks is small.
  Output held_console;
  Output held_report;
  if (playlists_asked) {
    settings.blocks = &blocks;
    held_console.write(list_read_notices(list, input_file, options));
    write_report(console_is_terminal && options.reports.empty() ? shown_list : list, settings,
                 held_console, options.reports.empty() ? held_console : held_report);
    std::string refusal;
    if (!playlists.audio_present(list, blocks, &refusal)) {
      print_error(refusal);
      return finish(1);
    }
  }

  // The report files are created only once the list has been read, so that
  // a run that cannot read its list leaves an old report as it was.
  int status = 0;
  std::vector<std::string> open_failures;
  int report = Env::kNoHandle;
  for (const ReportOption& option : options.reports) {
    if (report != Env::kNoHandle) env.close(report);  // a file named only earlier stays empty
    report = env.create_or_empty(option.name, &error);
    if (report == Env::kNoHandle) {
      open_failures.push_back(
          cannot_create_report_message(shown_name(option.name), std::strerror(error)));
    }
  }
  if (!open_failures.empty()) {
    console.flush();  // keep the messages below the cleared screen
    for (const std::string& message : open_failures) print_error(message);
    status = 1;
  }

  if (report != Env::kNoHandle) {
    Output& report_output = streams.report_file(report);
    if (playlists_asked) {
      console.write(held_console.text());
      report_output.write(held_report.text());
    } else {
      console.write(list_read_notices(list, input_file, options));
      // A long count shows how far it has come, where someone can watch it.
      settings.progress = streams.progress();
      write_report(list, settings, console, report_output);
      streams.progress_done();
    }
    bool written = report_output.flush();
    int failure = report_output.error();
    if (int closed = env.close(report); closed != 0 && written) {
      written = false;
      failure = closed;
    }
    if (!written) {
      print_error(cannot_write_report_message(shown_name(options.reports.back().name),
                                              std::strerror(failure)));
      status = 1;
    }
  } else if (playlists_asked && options.reports.empty()) {
    console.write(held_console.text());
  } else {
    // No report file: the report goes to the console (found again where
    // it was held for a file that could not be created).
    console.write(list_read_notices(list, input_file, options));
    blocks.clear();
    settings.progress = streams.progress();
    write_report(console_is_terminal ? shown_list : list, settings, console, console);
    streams.progress_done();
  }

  if (playlists_asked) {
    if (blocks.empty()) {
      console.flush();  // the message comes after the report
      print_error(kNoPlaylistWritten);
    }
    const std::vector<PlaylistFile> files = playlists.files(list, request.gap, blocks);
    if (facts.playlists != nullptr) {
      for (const PlaylistFile& file : files) facts.playlists->push_back(file.name);
    }
    std::string failed;
    if (int failure = playlists.write_all(files, &failed)) {
      console.flush();  // the message comes after the report
      print_error(cannot_write_playlist_message(failed, std::strerror(failure)));
      status = 1;
    }
  }
  return finish(status);
}

}  // namespace reelcalc
