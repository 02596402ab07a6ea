// The command line of reelcalc-list, parsed without running anything.
#include "list/list_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using reelcalc::ListOptions;
using reelcalc::parse_list_options;

// Parses a command line that must be accepted and returns the options, so a test can check a field
// in one expression. A refusal is recorded with the parser's own message, but EXPECT_TRUE lets the
// test go on, and the caller then compares whatever the options hold. Lines that must be refused
// go straight to parse_list_options, in the table of bad values below.
ListOptions parsed(const std::vector<std::string>& args) {
  ListOptions options;
  std::string error;
  EXPECT_TRUE(parse_list_options(args, &options, &error)) << error;
  return options;
}

TEST(ListOptions, ValuesInputsAndTheirOrder) {
  // Inputs stand between the options here, so both repeated --require texts and the inputs must
  // keep the order in which they were given.
  ListOptions o = parsed({"--stop=12", "a.flac", "--tape=c60", "--require=Ashes", "dir",
                          "--require=moon", "-o", "out.txt", "--min=29:00", "--max=30:00"});
  EXPECT_EQ(o.stop, 12);
  // The name comes back as typed, in lower case; parsing accepts it without rewriting it.
  EXPECT_EQ(o.tape, "c60");
  // Times are held in seconds, so 29:00 is 1740.
  EXPECT_EQ(o.min_seconds, 29 * 60);
  EXPECT_EQ(o.max_seconds, 30 * 60);
  EXPECT_EQ(o.requires_text, (std::vector<std::string>{"Ashes", "moon"}));
  EXPECT_EQ(o.output, "out.txt");
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"a.flac", "dir"}));
}

TEST(ListOptions, EveryWayToNameTheOutputAndTheEndOfOptions) {
  EXPECT_EQ(parsed({"-oout.txt", "x"}).output, "out.txt");
  EXPECT_EQ(parsed({"--output=out.txt", "x"}).output, "out.txt");
  // After "--" even names that look like options are inputs.
  EXPECT_EQ(parsed({"--", "--stop=3", "-o"}).inputs, (std::vector<std::string>{"--stop=3", "-o"}));
  // No input is named here, and the parser still accepts the line.
  EXPECT_TRUE(parsed({"--help"}).help);
  EXPECT_TRUE(parsed({"--version"}).version);
}

TEST(ListOptions, TheSongSourcesUnlessLeftOut) {
  EXPECT_TRUE(parsed({"x"}).sources);
  EXPECT_TRUE(parsed({"--sources", "x"}).sources);
  EXPECT_FALSE(parsed({"--no-sources", "x"}).sources);
  // The last one given counts.
  EXPECT_TRUE(parsed({"--no-sources", "--sources", "x"}).sources);
  EXPECT_FALSE(parsed({"--sources", "x", "--no-sources"}).sources);
}

TEST(ListOptions, EdgesOfTheValues) {
  // Eighteen digits are the longest stop count.
  EXPECT_EQ(parsed({"--stop=999999999999999999"}).stop, 999999999999999999);
  // Leading zeros do not count towards the value.
  EXPECT_EQ(parsed({"--stop=007", "x"}).stop, 7);
  // An empty argument is a name like any other; -o takes the next argument
  // whole, even one that looks like an option; the last output named wins.
  EXPECT_EQ(parsed({""}).inputs, (std::vector<std::string>{""}));
  // -o takes "--stop=1" as its file name, and --output then replaces that name with b.txt.
  const ListOptions o = parsed({"-o", "--stop=1", "x", "--output=b.txt"});
  EXPECT_EQ(o.output, "b.txt");
  // The argument was used up as a name, so the stop count keeps its default of 0.
  EXPECT_EQ(o.stop, 0);
  EXPECT_EQ(o.inputs, (std::vector<std::string>{"x"}));
  EXPECT_EQ(parsed({"-o", "--stop=1"}).output, "--stop=1");
}

TEST(ListOptions, BadValuesNameTheArgument) {
  // Each message is compared whole, so any change to its wording has to be made here too. The stop
  // count of nineteen digits would still fit in 64 bits; it is refused for having more than
  // eighteen digits.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--stop=x"}, "the stop count must be a whole number: --stop=x"},
      {{"--stop="}, "the stop count must be a whole number: --stop="},
      {{"--stop=-1"}, "the stop count must be a whole number: --stop=-1"},
      {{"--stop=1234567890123456789"},
       "the stop count must be a whole number: --stop=1234567890123456789"},
      {{"--tape=D90"},
       "not a tape: --tape=D90 (C46, C60, C90, C100, C110, C120, or C and its minutes)"},
      {{"--min=4:5"}, "not a time of minutes and seconds: --min=4:5 (such as 45:30)"},
      {{"--max=abc"}, "not a time of minutes and seconds: --max=abc (such as 45:30)"},
      {{"--require="}, "--require needs a text to look for"},
      {{"--output="}, "the output file needs a name: --output="},
      {{"-o"}, "-o needs a file name"},
      {{"-o", ""}, "-o needs a file name"},
      {{"--bogus"}, "unknown option: --bogus"},
      {{"-x"}, "unknown option: -x"},
      {{"-"}, "unknown option: -"},  // the inputs are files; there is no standard input
      {{"--min"}, "unknown option: --min"},
      {{"--stop"}, "unknown option: --stop"},
  };
  for (const auto& c : cases) {
    // Fresh options and a fresh error for each row, so nothing left by one refusal can reach the
    // next.
    ListOptions options;
    std::string error;
    EXPECT_FALSE(parse_list_options(c.args, &options, &error)) << c.args[0];
    EXPECT_EQ(error, c.error) << c.args[0];
  }
}

}  // namespace
