// The options after the song list, read without running anything: what each
// argument sets, the warnings, and the refusals with their messages.
#include "text/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace reelcalc {
namespace {

using Question = SearchRequest::Question;

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// Everything a parse sets, as one line, so that a table can say it whole.
std::string shown(const Options& o) {
  const SearchRequest& r = o.request;
  std::string text = r.question == Question::kList ? "list"
                     : r.question == Question::kBest
                         ? "best " + std::to_string(r.best) + " (" + o.best_text + ")"
                         : "count";
  if (r.gap_given) text += ", gap " + std::to_string(r.gap);
  if (r.sides) text += ", sides";
  if (o.short_format) text += ", short";
  for (const ReportOption& report : o.reports)
    text += ", report " + report.name + "|" + report.upper_name;
  for (const std::string& warning : o.warnings) text += ", warn: " + warning;
  return text;
}

struct Case {
  std::vector<std::string> args;
  std::string expected;
};

TEST(ParseOptions, WhatEachArgumentSets) {
  const Case cases[] = {
      {{}, "list"},
      {{"/s"}, "list, short"},
      {{"/S"}, "list, short"},
      // Only the whole argument is the short form.
      {{"/short", "x/s", "/s "}, "list"},
      {{"/o=out.txt"}, "list, report out.txt|OUT.TXT"},
      {{"/O=Side-A.Report"}, "list, report Side-A.Report|SIDE-A.REPORT"},
      // Anywhere in the argument, named from the first '=' on; in the order given.
      {{"x/o=a.txt", "/o=b=c", "/o="}, "list, report a.txt|A.TXT, report b=c|B=C, report |"},
      {{"--best=3/o=x.txt"}, "list, report 3/o=x.txt|3/O=X.TXT"},
      {{"--count/O=y.txt"}, "list, report y.txt|Y.TXT"},
      // Only a-z change case: other bytes, UTF-8 among them, stay.
      {{"/o=\xc3\xa9t\xc3\xa9-1.txt"},
       "list, report \xc3\xa9t\xc3\xa9-1.txt|\xc3\xa9T\xc3\xa9-1.TXT"},
      {{"--best=1"}, "best 1 (1)"},
      {{"--best=0001"}, "best 1 (1)"},
      {{"--best=120"}, "best 120 (120)"},
      // Past the range of a count the number saturates; the notice keeps the digits.
      {{"--best=123456789012345678901234567890"},
       "best " + std::to_string(kMost) + " (123456789012345678901234567890)"},
      {{"--best=9223372036854775807"}, "best " + std::to_string(kMost) + " (9223372036854775807)"},
      {{"--best=2", "--best=5"}, "best 5 (5)"},
      {{"--count"}, "count"},
      {{"--count", "--count"}, "count"},
      {{"--gap=0"}, "list, gap 0"},
      {{"--gap=016"}, "list, gap 16"},
      {{"--gap=3600"}, "list, gap 3600"},
      {{"--sides"}, "list, sides"},
      {{"--sides", "--count", "--gap=4", "/s", "/o=r.txt"},
       "count, gap 4, sides, short, report r.txt|R.TXT"},
      {{"--best=2", "--sides"}, "best 2 (2), sides"},
      // Unknown options draw a warning each; options have one case.
      {{"--bset=5"}, "list, warn: ignoring the unknown option --bset=5"},
      {{"--BEST=5", "--Count"},
       "list, warn: ignoring the unknown option --BEST=5, warn: ignoring the unknown option "
       "--Count"},
      {{"--"}, "list, warn: ignoring the unknown option --"},
      {{"--gap-4"}, "list, warn: ignoring the unknown option --gap-4"},
      {{"--bestest=3"}, "list, warn: ignoring the unknown option --bestest=3"},
      {{"--help", "--version"}, "list"},
      // One dash, or none, is no option at all.
      {{"-best=1", "-x", "songs.txt", "-"}, "list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    std::string error = "untouched";
    ASSERT_TRUE(parse_options(c.args, options, error)) << error;
    EXPECT_EQ(shown(options), c.expected);
    EXPECT_EQ(error, "untouched");
  }
}

TEST(ParseOptions, RefusalsAndTheirMessages) {
  auto best = [](const std::string& arg) {
    return "bad option " + arg + ": --best=N needs a whole number N from 1 up";
  };
  auto gap = [](const std::string& arg) {
    return "bad option " + arg + ": --gap=S needs a whole number of seconds S from 0 to 3600";
  };
  const std::string both = "--best and --count cannot be given together";
  std::vector<Case> cases;
  for (const char* arg : {"--best=0", "--best=000", "--best=x", "--best=", "--best", "--best=-3",
                          "--best=+3", "--best=2x", "--best= 2", "--best=3 "}) {
    cases.push_back({{arg}, best(arg)});
  }
  for (const char* arg : {"--gap=-1", "--gap=3601", "--gap=1.5", "--gap=", "--gap", "--gap=1:00",
                          "--gap=99999999999999999999999", "--gap=+5"}) {
    cases.push_back({{arg}, gap(arg)});
  }
  cases.push_back({{"--count=1"}, "bad option --count=1: --count takes no value"});
  cases.push_back({{"--count="}, "bad option --count=: --count takes no value"});
  cases.push_back({{"--sides=yes"}, "bad option --sides=yes: --sides takes no value"});
  cases.push_back({{"--best=3", "--count"}, both});
  cases.push_back({{"--count", "/s", "--best=1"}, both});
  // The first bad value decides, even before a conflict or another bad value.
  cases.push_back({{"--best=1", "--count", "--gap=x"}, gap("--gap=x")});
  cases.push_back({{"--gap=y", "--best=0"}, gap("--gap=y")});
  // A report option is no bad value, whatever it holds.
  cases.push_back({{"--best=0/o=a.txt", "--best=0"}, best("--best=0")});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Options options;
    std::string error;
    EXPECT_FALSE(parse_options(c.args, options, error));
    EXPECT_EQ(error, c.expected);
  }
}

}  // namespace
}  // namespace reelcalc
