// The door to the page's module: every function its JavaScript calls,
// declared once here. RC_EXPORT gives each C linkage and, in the module,
// keeps it and exports it (as Module._NAME); natively they are plain
// functions, for the tests. Records go in and answers come out in the one
// encoding of wire.h; the layout of each is written beside its function,
// in the file named above its group.
#pragma once

#include <cstdint>

#ifdef __EMSCRIPTEN__
#include <emscripten/em_macros.h>
#define RC_EXPORT extern "C" EMSCRIPTEN_KEEPALIVE
#else
#define RC_EXPORT extern "C"
#endif

namespace reelcalc {
class LoudnessMeter;
class SampleShaper;
struct PageFlac;
}  // namespace reelcalc

#ifndef __EMSCRIPTEN__
// Natively, where no page takes the blocks rc_plan hands on, they go to
// this (the tests set it): a batch of `count` floats; false stops the plan.
using RcBlockSink = bool (*)(const double* batch, int count);
void rc_set_block_sink(RcBlockSink sink);
#endif

// ---- web_api.cc: the program's runs, the list, the plans' blocks and texts.
// (A run's output is read where it lies, piece by piece, with
// rc_run_piece and rc_run_piece_size rather than copied into an answer: a
// report can run to hundreds of megabytes.)
RC_EXPORT const char* rc_answer();
RC_EXPORT int rc_answer_size();
RC_EXPORT void rc_run(const char* name, int name_size, const char* list, int list_size,
                      const char* args, int args_size);
RC_EXPORT int rc_run_pieces(int part);
RC_EXPORT const char* rc_run_piece(int part, int i);
RC_EXPORT int rc_run_piece_size(int part, int i);
RC_EXPORT void rc_run_done();
RC_EXPORT void rc_read_list(const char* bytes, int size);
RC_EXPORT void rc_plan(const char* list_bytes, int list_size, const char* args, int args_size,
                       double interval_ms);
RC_EXPORT void rc_song_title(const char* artist, int artist_size, const char* title, int title_size,
                             const char* path, int path_size);
RC_EXPORT void rc_song_album(const char* tag, int tag_size, const char* path, int path_size);
RC_EXPORT void rc_tape_window(const char* name, int name_size);
RC_EXPORT void rc_list_text(double stop, double min_seconds, double max_seconds, const char* note,
                            int note_size, const char* songs, int songs_size);
RC_EXPORT void rc_side_playlist(const char* name, int name_size, double gap, double max_seconds,
                                const char* songs, int songs_size);
RC_EXPORT void rc_too_many_songs_message();
RC_EXPORT void rc_too_large_message(const char* name, int name_size);
RC_EXPORT void rc_not_audio_message();
RC_EXPORT void rc_no_playing_time_message();
RC_EXPORT int rc_name_before(const char* a, int a_size, const char* b, int b_size);

// ---- web_rules.cc: times, limits, a list's end and sources, folder order,
// the boxes of the tape and the question, and the page's refusals.
RC_EXPORT void rc_time_text(double seconds);
RC_EXPORT void rc_read_time(const char* text, int size);
RC_EXPORT void rc_read_pause(const char* text, int size);
RC_EXPORT void rc_song_start_seconds(double gap, const char* songs, int size);
RC_EXPORT double rc_block_limit(double stop, int question, double best);
RC_EXPORT int rc_most_songs();
RC_EXPORT double rc_seconds_rounded_up(double length_ms);
RC_EXPORT void rc_list_extras(const char* bytes, int size);
RC_EXPORT void rc_album_runs(const char* albums, int size);
RC_EXPORT void rc_list_with_sources(double stop, double min_seconds, double max_seconds,
                                    const char* note, int note_size, const char* songs,
                                    int songs_size);
RC_EXPORT void rc_folder_order(const char* paths, int size);
RC_EXPORT void rc_playlist_name(double number, int side);
RC_EXPORT void rc_playlist_file_name(const char* prefix, int size, double number, int side);
RC_EXPORT void rc_side_file_name(const char* prefix, int size, double number, int side,
                                 const char* extension, int extension_size);
RC_EXPORT void rc_page_question(const char* boxes, int size);
RC_EXPORT void rc_page_command_line(const char* run, int size);
RC_EXPORT void rc_typed_title(const char* text, int size);
RC_EXPORT void rc_song_time_problem(const char* text, int size);
RC_EXPORT void rc_songs_problem(double songs, double bad_time);
RC_EXPORT void rc_plan_files_refusal(double number);
RC_EXPORT void rc_plan_side_refusal(double number, int sides, const char* given, int size);
RC_EXPORT void rc_length_from_tags(double samples, double rate, double duration);

// ---- web_lengths.cc: the lengths of audio files and a folder's listing.
RC_EXPORT void rc_audio_length(const char* name, int name_size, double file_size, const char* parts,
                               int parts_size);
RC_EXPORT void rc_listing_order(const char* paths, int paths_size);

// ---- web_record.cc: a recorded side's rules, loudness and dither, the
// values of reelcalc-render's options, the tone and the side's one gain, a
// song's part and mix, the WAV header, the walks of a file's coded audio.
RC_EXPORT double rc_samples_at_rate(double samples, double in_rate, double out_rate);
RC_EXPORT double rc_samples_of_frames(double frames, double rate);
RC_EXPORT void rc_sample_time_text(double samples, double rate);
RC_EXPORT void rc_song_damage(double rate, double decoded, double stated, double listed_seconds);
RC_EXPORT void rc_side_plan(const char* blob, int size);
RC_EXPORT void rc_record_length(const char* name, int name_size, double file_size,
                                const char* parts, int parts_size);
RC_EXPORT void rc_side_fit_before(const char* blob, int size);
RC_EXPORT reelcalc::LoudnessMeter* rc_loudness_open(int rate);
RC_EXPORT void rc_loudness_add(reelcalc::LoudnessMeter* meter, const float* samples, int frames);
RC_EXPORT double rc_loudness_integrated(const reelcalc::LoudnessMeter* meter);
RC_EXPORT double rc_loudness_true_peak(const reelcalc::LoudnessMeter* meter);
RC_EXPORT void rc_loudness_close(reelcalc::LoudnessMeter* meter);
RC_EXPORT double rc_loudness_gain_db(double integrated, double true_peak, double target);
RC_EXPORT reelcalc::SampleShaper* rc_shaper_open(double gain, int exact, double seed);
RC_EXPORT void rc_shaper_shape(reelcalc::SampleShaper* shaper, const float* in, int count,
                               std::int16_t* out);
RC_EXPORT void rc_shaper_close(reelcalc::SampleShaper* shaper);
RC_EXPORT double rc_gain_factor(double gain_db);
RC_EXPORT void rc_render_value(const char* name, int name_size, const char* text, int text_size);
RC_EXPORT void rc_tone_rate_refusal(double hz, double rate);
RC_EXPORT void rc_level_tone(double hz, double level_db, double rate, double from, int frames,
                             std::int16_t* out);
RC_EXPORT void rc_tape_left_text(double samples, double max_samples, double rate);
RC_EXPORT void rc_side_gains(const char* blob, int size);
RC_EXPORT void rc_played_part(double decoded, double rate, double start_frames, double end_frames,
                              double limit);
RC_EXPORT void rc_mix_weights(int channels);
RC_EXPORT void rc_wav_header(double frames, int rate);
RC_EXPORT void rc_song_source(const char* name, int name_size, double file_size, const char* parts,
                              int parts_size);
RC_EXPORT void rc_stream_packet(double frames, double data_offset, double frame_bytes, double first,
                                double most);
RC_EXPORT void rc_flac_frames(const char* bytes, int size, double offset, int at_end);

// ---- web_flac.cc: a recorded side's FLAC file, as it is made.
RC_EXPORT reelcalc::PageFlac* rc_flac_open(int rate, const char* title, int title_size, int tracks);
RC_EXPORT int rc_flac_header_size(const reelcalc::PageFlac* flac);
RC_EXPORT void rc_flac_add(reelcalc::PageFlac* flac, const std::int16_t* samples, int frames);
RC_EXPORT void rc_flac_cut(reelcalc::PageFlac* flac);
RC_EXPORT void rc_flac_silence(reelcalc::PageFlac* flac, double frames);
RC_EXPORT void rc_flac_finish(reelcalc::PageFlac* flac, const char* blob, int size);
RC_EXPORT void rc_flac_close(reelcalc::PageFlac* flac);
