// Paths from the current folder and from another folder, on a file system
// described by plain values.
#include "text/file_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace reelcalc {
namespace {

// /home/u is the current folder; /home/u/music is a link to /data/music,
// /home/u/lists a link to /data/lists. Other paths are real as named, and
// those under /gone do not exist.
FolderView linked_view() {
  FolderView view;
  view.current_folder = "/home/u";
  view.real_path = [](const std::string& path, std::string* real) {
    const std::map<std::string, std::string> links = {{"/home/u/music", "/data/music"},
                                                      {"/home/u/lists", "/data/lists"}};
    if (path.rfind("/gone", 0) == 0) return false;
    for (const auto& [link, target] : links) {
      if (path == link || path.rfind(link + "/", 0) == 0) {
        *real = target + path.substr(link.size());
        return true;
      }
    }
    *real = path;
    return true;
  };
  return view;
}

TEST(FilePaths, FolderOfPath) {
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/c.flac", "a/b"}, {"c.flac", "."},    {"/c.flac", "/"},
      {"//c.flac", "/"},     {"a//c.flac", "a"}, {"side", "."},
  };
  for (const auto& [path, folder] : cases) EXPECT_EQ(folder_of_path(path), folder) << path;
}

// A path's last name and the path without its extension, as a side's
// file is named after its playlist.
TEST(FilePaths, NameAndExtension) {
  const struct {
    const char* path;
    const char* name;
    const char* without_extension;
  } cases[] = {
      {"a/b/tape-1-A.m3u8", "tape-1-A.m3u8", "a/b/tape-1-A"},
      {"side.flac", "side.flac", "side"},
      {"a.b/side", "side", "a.b/side"},  // a dot in a folder's name is no extension
      {"a/.flac", ".flac", "a/.flac"},   // nor one that starts the name
      {".flac", ".flac", ".flac"},
      {"a/side.", "side.", "a/side"},
      {"/x.tar.gz", "x.tar.gz", "/x.tar"},
      {"folder/", "", "folder/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(name_of_path(c.path), c.name) << c.path;
    EXPECT_EQ(path_without_extension(c.path), c.without_extension) << c.path;
  }
}

// Two names of one file not there yet meet at one real place.
TEST(FilePaths, RealPlace) {
  const FolderView view = linked_view();
  EXPECT_EQ(real_place("music/side.flac", view), "/data/music/side.flac");
  EXPECT_EQ(real_place("/data/music/side.flac", view), "/data/music/side.flac");
  EXPECT_EQ(real_place("./music//side.flac", view), "/data/music/side.flac");
  EXPECT_EQ(real_place("side.flac", view), "/home/u/side.flac");
  EXPECT_EQ(real_place("/side.flac", view), "/side.flac");
  // A folder the system cannot see stays as named.
  EXPECT_EQ(real_place("/gone/side.flac", view), "/gone/side.flac");
}

TEST(FilePaths, AbsolutePath) {
  const FolderView view = linked_view();
  const std::pair<const char*, const char*> cases[] = {
      {"a.flac", "/home/u/a.flac"},
      {"./x//y/./a.flac", "/home/u/x/y/a.flac"},
      {"/abs/a.flac", "/abs/a.flac"},
      {"x/../a.flac", "/home/u/a.flac"},
      // A link keeps its name, until a ".." leaves the folder it really is.
      {"music/a.flac", "/home/u/music/a.flac"},
      {"music/../a.flac", "/data/a.flac"},
      {"lists/../music/a.flac", "/data/music/a.flac"},
      // Where the system cannot tell, ".." drops the name before it.
      {"/gone/x/../a.flac", "/gone/a.flac"},
      {"/../a.flac", "/a.flac"},
      {"", "/home/u"},
  };
  for (const auto& [path, absolute] : cases) EXPECT_EQ(absolute_path(path, view), absolute) << path;
}

TEST(FilePaths, PathFromFolder) {
  const FolderView view = linked_view();
  struct Case {
    const char* folder;
    const char* path;
    const char* relative;
  };
  const Case cases[] = {
      {".", "a.flac", "a.flac"},
      {"x", "x/y/a.flac", "y/a.flac"},
      {"x", "a.flac", "../a.flac"},
      {"x/y", "z/a.flac", "../../z/a.flac"},
      {"/", "/abs/a.flac", "abs/a.flac"},
      {".", ".", "."},
      {"x", "x", "."},
      // From a folder behind a link, ".." leaves the real folder: from
      // /data/lists, up one is /data, not /home/u; and a file reached
      // through a link is named through the folder it really is in when
      // that climbs less.
      {"lists", "music/a.flac", "../music/a.flac"},
      {"lists", "lists/sub/a.flac", "sub/a.flac"},
      {"/data/lists", "/home/u/x.flac", "../../home/u/x.flac"},
      {"/data/lists", "/gone/x.flac", "../../gone/x.flac"},
      // Links under the folder keep their names.
      {".", "music/a.flac", "music/a.flac"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_from_folder(c.folder, c.path, view), c.relative) << c.folder << " " << c.path;
  }
}

}  // namespace
}  // namespace reelcalc
