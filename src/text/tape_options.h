// The options that shape the tape (--in-order, --together=RANGES, --albums,
// --side-a=LIST, --side-b=LIST): their song numbers and ranges, and the
// checks that need the list, shared by reelcalc and the page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/request.h"
#include "core/song_list.h"

namespace reelcalc {

// Reads "1-9,10-14" (song numbers and ranges apart by commas, from 1 up):
// false for anything else, a range that runs backwards among them.
bool read_song_ranges(std::string_view text, std::vector<SongRange>* ranges);

// The ranges sorted, those that meet or touch merged into one: "3,1-2,2"
// is 1-3.
std::vector<SongRange> merged_ranges(std::vector<SongRange> ranges);

// Reads one of the options that shape the tape into `request` (and
// `albums`); false when arg is none of them. A bad value sets `error`.
bool read_tape_option(std::string_view arg, SearchRequest& request, bool& albums,
                      std::string& error);

// The checks of those options among themselves once every argument is
// read: "" when they go together, else the message.
std::string tape_options_conflict(const SearchRequest& request, bool albums);

// With the list read: each song number within the list, no negative time,
// no range kept together with songs pinned to both sides, and with
// `albums` the ranges of the albums that the song sources in `rest` (what
// follows the list) name, into request.constraints.together. False with
// the message when the run cannot plan so.
bool resolve_tape_options(const SongList& list, std::string_view rest, bool albums,
                          SearchRequest& request, std::string& error);

// The runs of songs of one album in the list's order, from each song's
// album (a song without one, "", is a run of its own): what --albums keeps
// together, and the page shows as groups.
std::vector<SongRange> album_runs(const std::vector<std::string>& albums);

// The albums' runs of songs in the list's order, from the sources that
// follow it, or false with the message (no sources, or none with albums).
bool album_ranges(const SongList& list, std::string_view rest, std::vector<SongRange>* ranges,
                  std::string& error);

}  // namespace reelcalc
