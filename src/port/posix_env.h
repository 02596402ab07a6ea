// The environment of a run on a POSIX system: open(2), fstat(2), isatty(3)
// and their kin. Handles are file descriptors.
#pragma once

#include "port/env.h"

namespace reelcalc {

// Makes a write past the file size limit (ulimit -f) fail with EFBIG,
// reported as any failed write, instead of ending the program by SIGXFSZ
// with its files half-written.
void ignore_size_limit_signal();
// That, and a write to a closed pipe fail with EPIPE instead of ending the
// program silently by SIGPIPE.
void ignore_write_signals();

// A closed standard stream would let a file opened later take its
// descriptor: console texts or error messages would land in a report.
// Holds each closed slot of 0, 1 and 2 with a descriptor that fails every
// transfer in that stream's direction, so that the failure is reported.
// Returns the slots that were closed: bit k for descriptor k.
unsigned hold_closed_standard_streams();

class PosixEnv : public Env {
 public:
  int standard_input() override { return 0; }
  int standard_output() override { return 1; }
  int open_to_read(const std::string& name, int* error) override;
  long read(int handle, char* bytes, std::size_t n, int* error) override;
  FileInfo info(int handle) override;
  FileInfo info(const std::string& name, bool follow_links = true) override;
  int can_create_in(const std::string& folder) override;
  int create_or_empty(const std::string& name, int* error) override;
  int create_new(const std::string& name, int* error) override;
  int replace(const std::string& name, const FileInfo& checked, int* error) override;
  int write_all(int handle, std::string_view bytes) override;
  int close(int handle) override;
  bool is_terminal(int handle) override;
  int remove(const std::string& name) override;
  FolderView folder_view() override;
  int standard_error() override { return 2; }
  int open_plain_to_read(const std::string& name, int* error) override;
  int read_folder(const std::string& name, std::vector<std::string>* names) override;
  int keep_permissions(int handle, const std::string& like) override;
  int rename(const std::string& from, const std::string& to) override;
  long read_at(int handle, char* bytes, std::size_t n, std::uint64_t offset, int* error) override;
  int write_at(int handle, std::string_view bytes, std::uint64_t offset) override;
  int seek(int handle, std::uint64_t offset) override;
  int flush(int handle) override;
  void start_flush(int handle) override;
  std::size_t name_max(const std::string& folder) override;
  int create_temporary(const std::string& folder, const std::string& prefix, std::string* name,
                       int* error) override;
  bool hold(int handle) override;
  int create_spool(const std::string& folder, int* error) override;
  int remove_on_stop(const std::string& name) override;
  void forget_on_stop(int token) override;
  void remove_pending_on_stop() override;
};

// The environment of the system the program runs on, for the calls that
// name none.
Env& system_env();

}  // namespace reelcalc
