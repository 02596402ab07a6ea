// Paths as the file system sees them: where a file is from the current
// folder, and how to name it from another folder. The song sources and the
// playlists name audio files this way. The system itself stays behind
// FolderView, so that the rules are tested on plain values.
#pragma once

#include <string>
#include <string_view>

#include "port/folder_view.h"

namespace reelcalc {

// The folder that path's last name stands in: "a/b/c.flac" gives "a/b",
// "c.flac" gives ".", "/c.flac" gives "/".
std::string folder_of_path(std::string_view path);

// The last name of path: "a/b/c.flac" gives "c.flac".
std::string name_of_path(std::string_view path);

// Whether a folder's listing passes over the name: one that starts with a
// dot is hidden, and a hidden folder's tree is not walked at all.
bool is_hidden_name(std::string_view name);

// path without the extension of its last name (from that name's last '.',
// unless the dot starts it): "a/b/c.flac" gives "a/b/c", "a/.flac" stays.
std::string path_without_extension(std::string_view path);

// Where the file at path is or will be: its folder as it really is (every
// link followed) and its name, so that two names of one file not there yet
// still meet.
std::string real_place(std::string_view path, const FolderView& view);

// path as an absolute path: from the current folder when it is relative,
// without "." names or repeated slashes. A ".." leaves the folder that the
// part before it really is (which may differ from its name when that is a
// link), or, where the system cannot tell, drops the name before it.
// Links are otherwise kept as named, so a path through a link to a music
// folder keeps the link's name.
std::string absolute_path(std::string_view path, const FolderView& view);

// A relative path that names the file at path from the folder `folder`
// (either may be relative to the current folder): "../music/a.flac". It
// holds ".." only to leave the real folder, so it names the same file even
// where `folder` is reached through a link. Of the path as named, the
// path through its real folder and the path with each "name/.." dropped
// (where that is the same folder), it takes the one with fewer "..", the
// first of them when they tie.
std::string path_from_folder(std::string_view folder, std::string_view path,
                             const FolderView& view);

}  // namespace reelcalc
