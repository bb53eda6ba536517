// Every signal handler of the programs: the ending signals from the start of a run, job control
// once a program holds the terminal. Every handler here does only async-signal-safe work; what
// needs the models (a repaint) is left to the main thread.
#pragma once

#include <string_view>

namespace murmlix {

// Ignores the signals that would kill a run half-way instead of letting it report: a full
// file-size limit (SIGXFSZ: the write fails as a full disk) and a closed output pipe. Ends the
// program in order on SIGTERM, SIGINT and SIGHUP from another process: terminal modes restored,
// and, unless the terminal hung up, colours reset and the cursor shown below the screen (or,
// from the graphics picture, the text screen given back).
void install_signal_handlers();

// From the first call on, for a program that takes the terminal (raw keys, a full screen): a
// stop (SIGTSTP, SIGTTIN, SIGTTOU) gives the terminal back as an end does and then stops the
// program; a resume (SIGCONT, also after an uncatchable SIGSTOP) and a window change (SIGWINCH)
// make a terminal request. A stop signal the program was started with ignored stays ignored.
void catch_job_control_signals();

// Whether a terminal request came since the last call (several count as one): the terminal
// may have other modes and show other things now, so the main thread takes raw mode again and
// repaints. No system call while none came.
bool take_terminal_request();
// Readable while a request waits, so that a poll(2) begun just after a request still wakes;
// -1 before catch_job_control_signals().
int terminal_request_fd();

// What a full-screen feature has done to the screen, for the handlers to undo, as the bytes that
// undo it for this terminal: for the text screen (cursor hidden, auto-wrap off) and for the
// graphics picture (its palette and alternate screen as well). Empty: given back by the program.
void set_full_screen_taken(std::string_view leave_sequence);
void set_graphics_taken(std::string_view leave_sequence);
// Gives the screen back as an end does (see install_signal_handlers), without drawing, unless
// a stop gave it back already or another process group holds the terminal.
void give_screen_back();
// The program is about to draw the whole screen again. Returns whether a stop gave the screen
// back since it was last drawn (the graphics picture must enter the alternate screen again).
bool retake_screen();

}  // namespace murmlix
