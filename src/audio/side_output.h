// The files a side's render creates: written under a temporary name beside
// their own and renamed over it once complete, so that a failed render
// (a missing song, a refused fit, a full disk, an interrupt) leaves
// nothing behind. Every file is reached through an environment; the calls
// that name none use the system's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "port/env.h"
#include "port/input_files.h"

namespace reelcalc {

class PendingFile {
 public:
  explicit PendingFile(Env& env);
  PendingFile();   // on the system's environment
  ~PendingFile();  // removes the temporary file unless it was committed
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Creates a new temporary file in path's folder (see temporary_prefix),
  // held for as long as it is open; false with the reason.
  bool create(const std::string& path, std::string* error);
  int handle() const { return handle_; }
  const std::string& temporary_name() const { return temp_; }
  // Writes bytes at the file's current end.
  bool write(const std::string& bytes, std::string* error);
  // Puts what was written on the disk: a full disk or a failed device
  // shows here, before any file is renamed.
  bool flush(std::string* error);
  // Flushes (if not yet) and closes the file under its temporary name: a
  // close that fails (a write the system held back) fails before any
  // file of the user's is replaced.
  bool close(std::string* error);
  // Closes (if not yet) and renames the file to its own name.
  bool commit(std::string* error);

 private:
  Env& env_;
  std::string path_, temp_;
  int handle_ = Env::kNoHandle;
  int on_stop_ = -1;
  bool flushed_ = false;
};

// The start of the temporary names of the file at path, in its folder:
// "." and its name and ".", the name cut (between UTF-8 characters) where
// the six random characters after it would pass name_max bytes, so that
// every name the folder takes can be written.
std::string temporary_prefix(std::string_view path, std::size_t name_max);

// Removes the temporary files a render of path left behind when it was
// killed (kill -9, a power cut): names of path's temporary_prefix and six
// characters, plain files of this user, that no running render holds
// and that hold nothing or the start of a FLAC, WAV or cue file.
void remove_stale_temporaries(Env& env, const std::string& path);
void remove_stale_temporaries(const std::string& path);

// The identity of a file that a run reads (a playlist or a song), open on
// the system's descriptor fd.
FileInfo input_identity(int fd);

// Why path may not be an output, or "" when it may: a link (dangling or
// not), a folder or other non-file, or the file of one of the inputs.
std::string output_refusal(Env& env, const std::string& path, const InputFiles& inputs);
std::string output_refusal(const std::string& path, const InputFiles& inputs);

// The same for a side's cue sheet, which may replace only a sheet of the
// same side (an earlier render's): one that names the side's audio file
// audio_name, or one as this program writes them for the side named
// side_name with these song titles, naming the side's file as FLAC or WAV
// (a render in the other format). A sheet of another file, as a ripped
// disc's beside its image, is refused.
std::string cue_refusal(Env& env, const std::string& path, const std::string& audio_name,
                        const std::string& side_name, const std::vector<std::string>& titles,
                        const InputFiles& inputs);
std::string cue_refusal(const std::string& path, const std::string& audio_name,
                        const std::string& side_name, const std::vector<std::string>& titles,
                        const InputFiles& inputs);

// Why a cue sheet's FILE line cannot name the audio file audio_name, or "":
// a double quote or a control character, which a quoted CUE name cannot
// hold as it is.
std::string cue_name_refusal(std::string_view audio_name);

}  // namespace reelcalc
