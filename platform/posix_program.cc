/*
 * Fills settings_ in the base class, before PosixProgram's members are built from it.
 */
#include "platform/posix_program.h"

#include "platform/signals.h"
#include "platform/standard_descriptors.h"

namespace murmlix {

ProcessStart::ProcessStart() {
  make_standard_descriptors_safe();
  install_signal_handlers();
  settings_ = read_run_settings();
}

}  // namespace murmlix
