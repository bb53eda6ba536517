// Cron, doors and careless scripts may start a program with standard input, output or error
// closed. The next file opened would then take that number, and the console or the keyboard
// would be the data file.
#pragma once

namespace murmlix {

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so a closed stream behaves
// exactly as /dev/null there. Must run before anything else is opened. Ends the program (status
// 0, nothing done) when /dev/null cannot be opened: no file is safe to open then.
void make_standard_descriptors_safe() noexcept;

}  // namespace murmlix
