// Helpers for reelcalc-list's tests: running the built program, and WAV
// files of an exact length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace reelcalc_test {

const std::string kAudio = std::string(REELCALC_SOURCE_DIR) + "/tests/fixtures/audio";

// Replaces the calling (child) process with the built reelcalc-list and
// args; returns only when that fails.
inline void exec_list(const std::vector<std::string>& args) {
  exec_binary(REELCALC_LIST_BINARY, args);
}

// Runs the built reelcalc-list with args in folder dir.
inline RunResult run_list(const std::string& dir, const std::vector<std::string>& args,
                          const RunOptions& options = {}) {
  return run_child(dir, options, [&] { exec_list(args); });
}

// The bytes of a mono 16-bit PCM WAV file of silence, `samples` long at
// `rate` samples a second, without tags.
inline std::string silent_wav(std::uint32_t rate, std::uint32_t samples) {
  auto u32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  auto u16 = [](std::uint16_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
  };
  const std::uint32_t data_size = samples * 2;
  std::string wav = "RIFF" + u32(36 + data_size) + "WAVE";
  wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) + u32(rate * 2) + u16(2) + u16(16);
  wav += "data" + u32(data_size) + std::string(data_size, '\0');
  return wav;
}

}  // namespace reelcalc_test
