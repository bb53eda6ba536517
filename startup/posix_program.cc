/*
 * Readies the process from a base-class constructor, so settings_ is filled before PosixProgram's
 * members are built from it.
 */
#include "startup/posix_program.h"

#include "process/signals.h"
#include "process/standard_descriptors.h"

namespace murmlix {

ProcessStart::ProcessStart() {
  make_standard_descriptors_safe();
  install_signal_handlers();
  settings_ = read_run_settings();
}

}  // namespace murmlix
