// A full repack asked for while `pack --watch` runs. The watch keeps the layout while
// changed pictures still fit their places; after many edits the artist may want the
// tightest sheet again without restarting: pressing Enter in the terminal the watch runs
// in, or sending SIGUSR1 (`kill -USR1 PID`, for an editor's or a build script's hook),
// asks for one. The next pack then reads every picture again and places them anew.
#pragma once

#include <ostream>

namespace atlastool {

// Starts listening for requests (once per process; later calls do nothing) and says on
// `out` how to make one.
void listen_for_repack_requests(std::ostream& out);

// Whether a request came since the last take_repack_request(); cheap, for a wait loop
// that should end early.
bool repack_requested();

// True once per request: the caller repacks everything.
bool take_repack_request();

}  // namespace atlastool
