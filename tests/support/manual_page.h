// The steps both manual-page tests take: formatting a page with groff, and
// reading a sample out of its roff source.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/run_program.h"

namespace reelcalc_test {

inline std::string shell_quote(const std::string& text) { return "'" + text + "'"; }

// groff formats the page with every warning on and shows nothing.
inline void expect_renders_without_warnings(const std::string& page) {
  ScratchDir dir;
  RunResult result = run_shell(dir.path(), "groff -man -Tutf8 -ww -z " + shell_quote(page));
  ASSERT_NE(result.status, 127) << "groff is not installed";
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "") << "groff warnings";
}

// The page as plain text, without bold, underlining or overstrikes;
// `options` go to groff before the page's name.
inline RunResult rendered_page(const std::string& page, const std::string& options = "") {
  ScratchDir dir;
  return run_shell(dir.path(), "groff -man -Tascii -P-cbou " +
                                   (options.empty() ? "" : options + " ") + shell_quote(page));
}

// The text of the no-fill block (.nf to .fi) whose ".nf" line follows the
// line end at `begin`, with the roff escapes the pages use turned back into
// plain characters; "" when there is none.
inline std::string sample_at(const std::string& roff, std::size_t begin) {
  if (begin == std::string::npos) return "";
  std::size_t end = roff.find("\n.fi\n", begin);
  if (end == std::string::npos) return "";
  std::string raw = roff.substr(begin + 5, end - begin - 5 + 1);
  std::string text;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == '-') {
      text += '-';
      ++i;
    } else if (raw.compare(i, 2, "\\&") == 0) {
      ++i;
    } else {
      text += raw[i];
    }
  }
  return text;
}

// The text of the first no-fill block after the section head, as sample_at
// gives it.
inline std::string sample_after(const std::string& roff, const std::string& section) {
  std::size_t at = roff.find("\n.SH " + section + "\n");
  if (at == std::string::npos) return "";
  return sample_at(roff, roff.find("\n.nf\n", at));
}

// The text of the section's last no-fill block.
inline std::string last_sample_in(const std::string& roff, const std::string& section) {
  std::size_t at = roff.find("\n.SH " + section + "\n");
  if (at == std::string::npos) return "";
  std::size_t end = roff.find("\n.SH ", at + 1);
  std::size_t last = std::string::npos;
  for (std::size_t next = roff.find("\n.nf\n", at); next < end;
       next = roff.find("\n.nf\n", next + 1)) {
    last = next;
  }
  return sample_at(roff, last);
}

}  // namespace reelcalc_test
