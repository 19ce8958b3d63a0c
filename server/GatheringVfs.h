// A thin layer over SQLite's own file layer that hands a transaction's WAL frames to the
// kernel in one write instead of two writes a frame.
//
// A commit of n changed rows writes n frames, each as a 24-byte header and a page: at 40 rows
// that is 80 system calls, most of the commit's time. Here the frames gather in memory while
// they follow one another in the file, and go in one write when the commit frame's page comes
// (or before anything else touches the file: a read, a sync, a size, a write elsewhere). So the
// commit still returns only once all its frames are in the file, a failed write still fails
// the commit, and every other connection, which learns of the frames only after the commit
// has written them, reads them from the file as before. The file's format is unchanged.
#pragma once

namespace lb {

// The name to open SQLite files with (registered on first use, not as the default).
const char* GatheringVfsName();

}  // namespace lb
