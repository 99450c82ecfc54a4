#pragma once

#include <functional>

class TBMainWindow;

// The run of the program as `tunebox` makes it: the command line (help and
// version without a display), the service configuration, the translations,
// the window and its application controller, then the event loop until the
// window asks to quit. main() is this call alone, so that a benchmark can run
// the same program in a process of its own and follow its window.
namespace TBProgram {

// Called with the window once it and its application controller exist and
// before its start-up (the first sign-in) begins.
using WindowMade = std::function<void(TBMainWindow &window)>;

// The exit code: 0 after a quit, 2 for a configuration that cannot be used.
int run(int &argc, char **argv, const WindowMade &windowMade = {});

} // namespace TBProgram
