#pragma once

namespace norvane::shell {

// Builds and runs the shell; returns the exit status once the host's event loop has ended.
int run();

// The process entry point; the command line has no meaning to the program.
int appMain();

}  // namespace norvane::shell
