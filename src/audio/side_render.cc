#include "audio/side_render.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "audio/loudness.h"
#include "audio/sample_shaper.h"
#include "text/decimal.h"
#include "text/time_values.h"

namespace reelcalc {

std::string sample_time_text(std::int64_t samples, int rate) {
  const std::int64_t ms = (samples * 1000 + rate - 1) / rate;
  std::string text = format_total_time(ms / 1000);
  text += '.';
  const std::int64_t part = ms % 1000;
  text += static_cast<char>('0' + part / 100);
  text += static_cast<char>('0' + part / 10 % 10);
  text += static_cast<char>('0' + part % 10);
  return text;
}

namespace {

constexpr unsigned kMostThreads = 16;

// Stereo frames handled at once: small enough to stay in the caches.
constexpr std::size_t kChunk = 4096;

// A song's spool: an unnamed file beside the output, so that nothing is
// left behind whatever happens.
bool open_spool(const std::string& folder, SpooledSong* spool, std::string* error) {
  std::string pattern = folder + "/.reelcalc-render-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  spool->fd = ::mkstemp(name.data());
  if (spool->fd < 0) {
    *error = "cannot make a spool file in " + folder + ": " + std::strerror(errno);
    return false;
  }
  ::unlink(name.data());
  return true;
}

struct SongJob {
  SpooledSong spool;
  SongRendered result;
  std::int32_t peak = 0;
  bool done = false;
  bool failed = false;
  std::string error;
  ~SongJob() {
    if (spool.fd >= 0) ::close(spool.fd);
  }
};

std::string song_name(std::size_t index, const SideSong& song) {
  std::string text = "song ";
  append_decimal(text, static_cast<std::int64_t>(index + 1));
  text += ", " + song.title;
  return text;
}

// Decodes song `index` into its spool, with its gain when loudness is
// matched (measured on a first reading of the whole song).
bool decode_song(std::size_t index, const SideSong& song, const RenderSettings& settings,
                 SideFormat format, const std::string& spool_folder, SongJob* job) {
  std::string why;
  auto fail = [&](const std::string& what) {
    job->error = song_name(index, song) + ": " + song.path + ": " + what;
    return false;
  };
  std::vector<float> samples(kChunk * 2);
  double gain = 1.0;
  if (settings.loudness) {
    SongDecoder measure;
    if (!measure.open(song.path, song.span, settings.rate, &why)) return fail(why);
    LoudnessMeter meter(settings.rate);
    if (!meter.ok()) return fail("the loudness meter cannot start");
    for (std::int64_t n; (n = measure.read(samples.data(), kChunk, &why)) != 0;) {
      if (n < 0) return fail(why);
      meter.add(samples.data(), static_cast<std::size_t>(n));
    }
    job->result.measured = true;
    job->result.loudness = meter.integrated();
    job->result.gain_db =
        loudness_gain_db(job->result.loudness, meter.true_peak(), *settings.loudness);
    gain = std::pow(10.0, job->result.gain_db / 20.0);
  }
  SongDecoder decoder;
  if (!decoder.open(song.path, song.span, settings.rate, &why)) return fail(why);
  if (!open_spool(spool_folder, &job->spool, &job->error)) return false;
  std::unique_ptr<SongEncoder> encoder =
      make_song_encoder(format, settings.rate, settings.bits, &job->spool, &why);
  if (!encoder) return fail(why);
  auto spool_failed = [&] {
    job->error = "cannot write a spool file in " + spool_folder + ": " + why;
    return false;
  };
  SampleShaper shaper(settings.bits, gain, decoder.exact_in(settings.bits), index + 1);
  std::vector<std::int32_t> shaped(kChunk * 2);
  for (std::int64_t n; (n = decoder.read(samples.data(), kChunk, &why)) != 0;) {
    if (n < 0) return fail(why);
    const std::size_t count = static_cast<std::size_t>(n) * 2;
    shaper.shape(samples.data(), count, shaped.data());
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t size = shaped[i] < 0 ? -shaped[i] : shaped[i];
      if (size > job->peak) job->peak = size;
    }
    if (!encoder->add(shaped.data(), static_cast<std::size_t>(n), &why)) return spool_failed();
  }
  if (!encoder->finish(&why)) return spool_failed();
  if (!(why = song_damage(decoder.counts(song.listed_seconds))).empty()) return fail(why);
  job->result.samples = job->spool.samples;
  return true;
}

}  // namespace

bool render_side(const std::vector<SideSong>& songs, std::int64_t gap_seconds,
                 std::int64_t max_seconds, const RenderSettings& settings, SideFormat format,
                 int fd, const std::string& spool_folder, const RenderEvents& events,
                 SideRendered* rendered, std::string* error) {
  *rendered = SideRendered();
  const std::int64_t rate = settings.rate;
  rendered->max_samples = max_seconds * rate;
  std::unique_ptr<SideSink> sink = make_side_sink(format, fd, settings.rate, settings.bits, error);
  if (!sink) return false;

  const std::size_t count = songs.size();
  std::vector<SongJob> jobs(count);
  // Each song decoding takes a few megabytes: the cores, up to a bound
  // that keeps the whole under 100 MB on any machine.
  unsigned threads = settings.threads ? settings.threads
                                      : std::min(kMostThreads, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, count)));
  // A song starts decoding only this many songs ahead of the one being
  // written, which bounds the spools on disk as well as the memory.
  const std::size_t ahead = threads;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, head = 0;
  bool cancelled = false;
  auto work = [&] {
    for (;;) {
      std::size_t index;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return cancelled || next >= count || next < head + ahead; });
        if (cancelled || next >= count) return;
        index = next++;
      }
      SongJob& job = jobs[index];
      const bool ok = decode_song(index, songs[index], settings, format, spool_folder, &job);
      std::lock_guard<std::mutex> lock(mutex);
      job.failed = !ok;
      job.done = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(work);
  auto stop = [&] {
    {
      std::lock_guard<std::mutex> lock(mutex);
      cancelled = true;
      changed.notify_all();
    }
    for (std::thread& worker : workers) worker.join();
    workers.clear();
  };

  std::int64_t written = 0;
  const std::int64_t lead_in = settings.lead_in_ms * rate / 1000;
  bool ok = sink->silence(lead_in, error);
  written += lead_in;
  for (std::size_t i = 0; ok && i < count; ++i) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      head = i;
      changed.notify_all();
      changed.wait(lock, [&] { return jobs[i].done; });
    }
    SongJob& job = jobs[i];
    if (job.failed) {
      *error = job.error;
      ok = false;
      break;
    }
    if (i > 0) {
      ok = sink->silence(gap_seconds * rate, error);
      written += gap_seconds * rate;
      if (!ok) break;
    }
    job.result.start = written;
    if (events.song_written) events.song_written(i, job.result);
    ok = sink->song(job.spool, error);
    written += job.result.samples;
    rendered->peak = std::max(rendered->peak, job.peak);
    rendered->songs.push_back(job.result);
    if (events.progress) events.progress(written);
    // The spool's space goes back as soon as its song is in the side.
    ::close(job.spool.fd);
    job.spool.fd = -1;
  }
  stop();
  if (!ok) return false;
  rendered->samples = written;

  // The fit check, before the file is finished.
  if (written > rendered->max_samples) {
    *error = "the side plays " + sample_time_text(written, settings.rate) + ", past its " +
             format_total_time(max_seconds);
    std::string longer;
    for (std::size_t i = 0; i < count; ++i) {
      const SongRendered& song = rendered->songs[i];
      if (song.samples > songs[i].listed_seconds * rate) {
        longer += longer.empty() ? "" : "; ";
        longer += song_name(i, songs[i]) + " plays " +
                  sample_time_text(song.samples, settings.rate) + ", listed as " +
                  format_total_time(songs[i].listed_seconds);
      }
    }
    if (!longer.empty()) {
      *error += ": longer than listed: " + longer;
    } else if (lead_in > 0) {
      *error += ": the lead-in takes it past the window";
    }
    return false;
  }
  return sink->finish(error);
}

}  // namespace reelcalc
