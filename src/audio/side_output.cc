/*
 * Carries a file from a temporary name to its own, and decides which existing files may be
 * replaced. A PendingFile goes through create, write, flush, close and commit in that order;
 * commit calls close and close calls flush, so commit alone after the last write does all three.
 * Its handle_ and temp_ record how far it got, and the destructor undoes what they still name.
 * Leftovers of a killed run are found through the same temporary_prefix that create uses. The
 * refusals only read, and return a reason or an empty string.
 */
#include "audio/side_output.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "audio/side_cue.h"
#include "port/posix_env.h"
#include "text/ascii_text.h"
#include "text/file_paths.h"

namespace reelcalc {
namespace {

// The random part of a temporary name, which the environment picks.
constexpr std::size_t kRandomBytes = 6;

// name without its extension (from its last '.', unless that starts it).
std::string stem_of(const std::string& name) {
  // "tape-1-A.flac" gives "tape-1-A", while ".flac" stays whole.
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Whether a stale temporary may hold these first bytes: what the side's
// writers start a file with, or nothing yet.
bool looks_like_ours(const std::string& head) {
  for (const char* start : {"fLaC", "RIFF", "TITLE \""}) {
    const std::size_t n = std::strlen(start);
    // A head shorter than the marker is compared with only as much of the marker, so a file cut
    // off after "fL" matches, and so does an empty one.
    if (head.compare(0, n, start, head.size() < n ? head.size() : n) == 0) return true;
  }
  return false;
}

// Whether `name` is a killed render's temporary, which no running render
// holds: a plain file of this user, starting as the side's files start.
bool stale(Env& env, const std::string& name) {
  const FileInfo own = env.info(name, false);
  if (own.kind != FileInfo::Kind::kRegular || !own.own) return false;
  int error = 0;
  const int handle = env.open_plain_to_read(name, &error);
  if (handle == Env::kNoHandle) return false;
  char head[8];
  // Looked up again through the handle: the name may have come to mean another file between the
  // first look and the opening, and same_file tells.
  const FileInfo opened = env.info(handle);
  // A render that still runs holds its temporaries.
  const bool unheld = opened.same_file(own) && opened.own && env.hold(handle);
  // Nothing read (0) counts as an empty leftover, while -1, for a held file or a failed read,
  // keeps the file in place.
  const long n = unheld ? env.read_at(handle, head, sizeof head, 0, &error) : -1;
  env.close(handle);
  return n >= 0 && looks_like_ours(std::string(head, static_cast<std::size_t>(n)));
}

}  // namespace

PendingFile::PendingFile(Env& env) : env_(env) {}
PendingFile::PendingFile() : env_(system_env()) {}

PendingFile::~PendingFile() {
  if (handle_ != Env::kNoHandle) env_.close(handle_);
  // temp_ is empty when create failed or commit succeeded, so nothing is removed then. The removal
  // on a stop is forgotten last, so that it stays registered until the file has been dealt with.
  if (!temp_.empty()) env_.remove(temp_);
  env_.forget_on_stop(on_stop_);
}

std::string temporary_prefix(std::string_view path, std::size_t name_max) {
  std::string name = name_of_path(path);
  // "." before it, "." and the random part after it.
  const std::size_t room = name_max > kRandomBytes + 2 ? name_max - kRandomBytes - 2 : 1;
  if (name.size() > room) {
    // Steps back while the first byte cut off is a UTF-8 continuation byte (10xxxxxx), so that a
    // character across the limit is dropped whole.
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  return "." + name + ".";
}

bool PendingFile::create(const std::string& path, std::string* error) {
  path_ = path;
  const std::string folder = folder_of_path(path);
  int failure = 0;
  handle_ = env_.create_temporary(folder, temporary_prefix(path, env_.name_max(folder)), &temp_,
                                  &failure);
  if (handle_ == Env::kNoHandle) {
    // Leaves the destructor no name to remove.
    temp_.clear();
    *error = "cannot create a file in " + folder + ": " + std::strerror(failure);
    return false;
  }
  on_stop_ = env_.remove_on_stop(temp_);
  return true;
}

bool PendingFile::write(const std::string& bytes, std::string* error) {
  const int failure = env_.write_all(handle_, bytes);
  if (failure != 0) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool PendingFile::flush(std::string* error) {
  // Works once: the flag is not reset by write, so all writing comes before the first flush.
  if (flushed_) return true;
  if (const int failure = env_.flush(handle_)) {
    *error = std::strerror(failure);
    return false;
  }
  flushed_ = true;
  return true;
}

bool PendingFile::close(std::string* error) {
  if (handle_ == Env::kNoHandle) return true;
  if (!flush(error)) return false;
  const int handle = handle_;
  // Cleared before the close, so that the destructor does not close the same handle again when
  // this close reports a failure.
  handle_ = Env::kNoHandle;
  if (const int failure = env_.close(handle)) {
    *error = std::strerror(failure);
    return false;
  }
  return true;
}

bool PendingFile::commit(std::string* error) {
  if (!close(error)) return false;
  // The rename comes only after a successful flush and close, so a failure up to here leaves the
  // file at path_ as it was, and temp_ still set for the destructor to remove.
  if (const int failure = env_.rename(temp_, path_)) {
    *error = std::strerror(failure);
    return false;
  }
  // The temporary name is gone now; the destructor must not remove it.
  temp_.clear();
  return true;
}

void remove_stale_temporaries(Env& env, const std::string& path) {
  const std::string folder = folder_of_path(path);
  const std::string prefix = temporary_prefix(path, env.name_max(folder));
  std::vector<std::string> names;
  if (env.read_folder(folder, &names) != 0) return;
  for (const std::string& name : names) {
    // The exact length keeps out longer names that merely share the prefix: for "a.flac" the
    // prefix ".a.flac." has 8 characters, so a match has 14. These tests come before stale, which
    // opens the file.
    if (name.size() == prefix.size() + kRandomBytes &&
        name.compare(0, prefix.size(), prefix) == 0 && stale(env, folder + "/" + name))
      env.remove(folder + "/" + name);
  }
}

void remove_stale_temporaries(const std::string& path) {
  remove_stale_temporaries(system_env(), path);
}

FileInfo input_identity(int fd) { return system_env().info(fd); }

std::string output_refusal(Env& env, const std::string& path, const InputFiles& inputs) {
  const FileInfo output = env.info(path, false);
  // Only a missing file leaves the path free; another error is given as the reason.
  if (!output.exists()) return output.error == ENOENT ? "" : std::strerror(output.error);
  if (output.kind == FileInfo::Kind::kLink) return "it is a symbolic link; name the file itself";
  if (output.kind != FileInfo::Kind::kRegular) return "it is not a plain file";
  // A plain file, not a link: its own entry is the file.
  return inputs.holds(output) ? "it is one of the inputs" : "";
}

std::string output_refusal(const std::string& path, const InputFiles& inputs) {
  return output_refusal(system_env(), path, inputs);
}

std::string cue_refusal(Env& env, const std::string& path, const std::string& audio_name,
                        const std::string& side_name, const std::vector<std::string>& titles,
                        const InputFiles& inputs) {
  std::string refusal = output_refusal(env, path, inputs);
  if (!refusal.empty()) return refusal;
  // Never waits: output_refusal found a plain file, or nothing.
  int failure = 0;
  const int handle = env.open_plain_to_read(path, &failure);
  if (handle == Env::kNoHandle) {
    // The file may have gone since output_refusal looked, which leaves nothing to replace.
    if (failure == ENOENT) return "";
    return failure == Env::kNotPlainFile ? "it is not a plain file" : std::strerror(failure);
  }
  // A sheet of this program's holds at most 99 tracks of a few lines.
  std::string text;
  std::vector<char> buffer(65536);
  // Stops once past 1 MiB, so a huge file costs at most one buffer more. A failed read ends the
  // loop as the file's end does, and what was read so far is judged.
  for (long n; text.size() <= kMostSideCueBytes &&
               (n = env.read(handle, buffer.data(), buffer.size(), &failure)) > 0;)
    text.append(buffer.data(), static_cast<std::size_t>(n));
  env.close(handle);
  // The line break before FILE ties the match to a line's start. A sheet naming this audio file
  // may be replaced whatever its titles are, so a changed playlist does not block a new render.
  if (text.substr(0, 4096).find("\nFILE \"" + audio_name + "\" WAVE\n") != std::string::npos)
    return "";
  // The sheet this side would have had in the other format: its title and
  // its tracks' titles as side_cue_text writes them.
  std::vector<CueMark> marks;
  // The starts of 0 and the rate of 44100 below do not matter, since SideCueFacts holds no times.
  for (const std::string& title : titles) marks.push_back(CueMark{title, 0});
  SideCueFacts found, own;
  // The side's own titles go through the writer and the reader too, so that both sides of the
  // comparison carry the same changes: a double quote in a title has become a single one in each.
  if (read_side_cue(text, &found) &&
      read_side_cue(side_cue_text(audio_name, side_name, marks, 44100), &own) &&
      found.title == own.title && found.track_titles == own.track_titles &&
      stem_of(found.file) == stem_of(audio_name)) {
    // A found "tape-1-A.WAV" beside "tape-1-A.flac" has the same stem and gives ".wav", so it may
    // be replaced.
    const std::string extension = lower_ascii(found.file.substr(stem_of(found.file).size()));
    if (extension == ".flac" || extension == ".wav") return "";
  }
  return "it is a cue sheet of another file";
}

std::string cue_refusal(const std::string& path, const std::string& audio_name,
                        const std::string& side_name, const std::vector<std::string>& titles,
                        const InputFiles& inputs) {
  return cue_refusal(system_env(), path, audio_name, side_name, titles, inputs);
}

std::string cue_name_refusal(std::string_view audio_name) {
  for (std::size_t i = 0; i < audio_name.size(); ++i) {
    // Unsigned, since a plain char may be signed and bytes from 0x80 up would then count as below
    // 0x20.
    const unsigned char c = static_cast<unsigned char>(audio_name[i]);
    // U+0080 to U+009F are control characters too, in UTF-8 the byte 0xC2 and then 0x80 to 0x9F;
    // 0xC2 0xA0, the no-break space, passes.
    const bool c1 = c == 0xC2 && i + 1 < audio_name.size() &&
                    static_cast<unsigned char>(audio_name[i + 1]) < 0xA0 &&
                    static_cast<unsigned char>(audio_name[i + 1]) >= 0x80;
    if (c == '"' || c < 0x20 || c == 0x7F || c1)
      return "its cue sheet could not name it: a cue sheet's FILE line holds no double quote "
             "and no control character; choose another name";
  }
  return "";
}

}  // namespace reelcalc
