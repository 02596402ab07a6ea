#include "text/name_order.h"

namespace reelcalc {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A byte's place among the others: a dot first, so that a name's stem
// before its extension is compared as a whole ("a.flac" before "a 2.flac"),
// then every byte by its value, capitals as small letters.
int rank(char c) {
  if (c == '.') return -1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 'a';
  return static_cast<unsigned char>(c);
}

// Compares the runs of digits at a[*i] and b[*j] by value and moves past
// them: -1, 0 or 1.
int compare_numbers(std::string_view a, size_t* i, std::string_view b, size_t* j) {
  while (*i < a.size() && a[*i] == '0') ++*i;
  while (*j < b.size() && b[*j] == '0') ++*j;
  size_t a_begin = *i, b_begin = *j;
  while (*i < a.size() && is_digit(a[*i])) ++*i;
  while (*j < b.size() && is_digit(b[*j])) ++*j;
  // Without leading zeros, the longer run is the larger number.
  size_t a_length = *i - a_begin, b_length = *j - b_begin;
  if (a_length != b_length) return a_length < b_length ? -1 : 1;
  int order = a.substr(a_begin, a_length).compare(b.substr(b_begin, b_length));
  return order < 0 ? -1 : order > 0;
}

// The order of the rules alone: -1, 0 (alike) or 1.
int compare_names(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // A number against a number by value; a number against another byte
    // by its first digit, which stands where every digit does.
    if (is_digit(a[i]) && is_digit(b[j])) {
      if (int order = compare_numbers(a, &i, b, &j)) return order;
      continue;
    }
    int a_rank = rank(a[i]), b_rank = rank(b[j]);
    if (a_rank != b_rank) return a_rank < b_rank ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace

bool name_before(std::string_view a, std::string_view b) {
  if (int order = compare_names(a, b)) return order < 0;
  return a < b;
}

}  // namespace reelcalc
