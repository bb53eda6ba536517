/*
 * Builds the fallback for terminals without an entry purely from the struct's default member
 * values.
 */
#include "common/terminal_capabilities.h"

namespace murmlix {

TerminalCapabilities ansi_bbs_capabilities() { return TerminalCapabilities{}; }

}  // namespace murmlix
