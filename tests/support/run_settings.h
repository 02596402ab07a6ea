// A run's settings from the few that the tests of the report vary: the
// form, the names as the console shows them, the search and the question.
// The rest keep their defaults: no blocks handed back, no progress, the
// report file's head naming the list as the console does.
#pragma once

#include <string_view>

#include "core/request.h"
#include "text/write_report.h"

namespace reelcalc_test {

inline reelcalc::RunSettings run_settings(
    bool short_format, std::string_view input_file, std::string_view output_file,
    reelcalc::SearchMethod method = reelcalc::SearchMethod::kFast,
    const reelcalc::SearchRequest& request = reelcalc::SearchRequest{}) {
  reelcalc::RunSettings settings;
  settings.short_format = short_format;
  settings.input_file = input_file;
  settings.output_file = output_file;
  settings.method = method;
  settings.request = request;
  return settings;
}

}  // namespace reelcalc_test
