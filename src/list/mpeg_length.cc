#include "list/mpeg_length.h"

#include <mpg123.h>

#include <memory>

#include "media/length_rules.h"

namespace reelcalc {

namespace {

struct HandleDeleter {
  void operator()(mpg123_handle* handle) const { mpg123_delete(handle); }
};

// Library versions before 1.27 must be set up once before the first handle.
bool library_ready() {
  static const bool ready = mpg123_init() == MPG123_OK;
  return ready;
}

}  // namespace

bool read_mpeg_length(const std::string& path, std::int64_t header_frames, MpegLength* length,
                      std::string* error) {
  *error = "the file gives no playing time";
  if (!library_ready()) return false;
  int status = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &status));
  if (!handle) return false;
  mpg123_handle* mh = handle.get();
  // The decoder would print its notes on damaged frames to standard error.
  // A library built without gapless support gives the longer length, which
  // still fits the tape, so that flag may fail.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0.0);
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) return false;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) return false;
  if (must_count_mpeg_frames(header_frames, mpg123_framelength(mh)) && mpg123_scan(mh) != MPG123_OK)
    return false;
  off_t samples = mpg123_length(mh);
  if (samples <= 0) return false;
  length->samples = static_cast<std::int64_t>(samples);
  length->rate = rate;
  // Every frame in full, as a player that ignores the LAME tag plays them.
  const off_t frames = mpg123_framelength(mh);
  const int per_frame = mpg123_spf(mh);
  length->untrimmed =
      frames > 0 && per_frame > 0 ? static_cast<std::int64_t>(frames) * per_frame : 0;
  error->clear();
  return true;
}

}  // namespace reelcalc
