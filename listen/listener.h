#pragma once

#include <cstdio>

#include "listen/listen_options.h"

namespace kestrune {

// Exit statuses of kestrune-listen.
inline constexpr int kListenDone = 0;        // --count reached, or interrupted after a notification
inline constexpr int kListenNothing = 1;     // --timeout passed first, or interrupted before
inline constexpr int kListenSetupError = 2;  // bad command line, or a socket could not be opened

// Opens a socket for every --listen address, reports each one's bound address on `err`, and
// receives until --count notifications were shown, --timeout passed, or SIGINT / SIGTERM came.
// Returns the exit status.
int runListener(const ListenOptions& options, std::FILE* out, std::FILE* err);

}  // namespace kestrune
