/*
 * Wraps SQLite's default VFS and puts its own method table on WAL files alone, where Write
 * collects adjacent bytes and Flush passes them down. Open builds the LogFile that carries this
 * state and Close frees it. Operations that read, measure, cut, sync or control the file flush
 * first, so the layer below never acts on a file that lacks gathered bytes. Lock calls and device
 * queries go straight through, as do the VFS-wide functions.
 */
#include "GatheringVfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace lb {

namespace {

constexpr int kFrameHeader = 24;  // a WAL frame's header; its bytes 4-7 are nonzero on a commit frame
constexpr int kLogHeader = 32;    // the WAL file's own header
constexpr std::size_t kMaxGathered = 1 << 20;  // a big transaction still goes out in pieces
// The file layer below writes less than 128 KiB a call.
constexpr std::size_t kMaxWrite = 124 * 1024;

sqlite3_vfs* Below(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

// Only WAL files are opened as this; every other file is the layer below's own.
struct LogFile {
  // Must stay the first member: SQLite hands back a sqlite3_file pointer, and Log casts it to the
  // whole struct.
  sqlite3_file base;
  sqlite3_file* below;  // right after this struct, in the memory SQLite gave
  // A pointer and not a plain member, because SQLite supplies raw memory and runs no constructor
  // or destructor on it. Open allocates the vector and Close deletes it.
  std::vector<unsigned char>* gathered;
  // Means something only while bytes are gathered; Write sets it again whenever it starts from an
  // empty buffer.
  sqlite3_int64 start;  // where the gathered bytes go in the file
  bool writeThrough;    // after a commit frame's header, until the next transaction's first frame
};
static_assert(sizeof(LogFile) % 8 == 0, "the file below must start aligned");

LogFile* Log(sqlite3_file* f) { return reinterpret_cast<LogFile*>(f); }

// Sends the gathered bytes in order, in pieces of at most kMaxWrite, and stops at the first error.
// 300 KiB goes as 126976, 126976 and 53248 bytes. An empty buffer writes nothing and returns
// SQLITE_OK, so callers need not test for it.
int Flush(LogFile* f) {
  const std::vector<unsigned char>& g = *f->gathered;
  int rc = SQLITE_OK;
  for (std::size_t at = 0; at < g.size() && rc == SQLITE_OK; at += kMaxWrite) {
    const std::size_t n = std::min(kMaxWrite, g.size() - at);
    rc = f->below->pMethods->xWrite(f->below, g.data() + at, static_cast<int>(n),
                                    f->start + static_cast<sqlite3_int64>(at));
  }
  // A failed write is lost either way: SQLite takes the transaction back.
  f->gathered->clear();
  return rc;
}

// The buffer is freed and the file below closed even when the flush fails, so nothing leaks; the
// flush error is then the one returned, as it came first.
int Close(sqlite3_file* file) {
  LogFile* f = Log(file);
  const int flushed = Flush(f);
  delete f->gathered;
  const int closed = f->below->pMethods->xClose(f->below);
  return flushed != SQLITE_OK ? flushed : closed;
}

int Read(sqlite3_file* file, void* out, int n, sqlite3_int64 at) {
  LogFile* f = Log(file);
  // The bytes asked for may still be only in memory.
  if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->below->pMethods->xRead(f->below, out, n, at);
}

int Write(sqlite3_file* file, const void* data, int n, sqlite3_int64 at) {
  LogFile* f = Log(file);
  std::vector<unsigned char>& g = *f->gathered;
  // The buffer stands for one unbroken run in the file. With 4096-byte pages, a header at 32 and
  // its page at 56 make 4120 bytes, so the next frame must start at 4152; a write anywhere else
  // sends the run first.
  if (!g.empty() && at != f->start + static_cast<sqlite3_int64>(g.size())) {
    if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  }
  const auto* bytes = static_cast<const unsigned char*>(data);
  // A frame header is known by its length and by lying past the log's own header, so a write at
  // offset 0 is never taken for one.
  if (n == kFrameHeader && at >= kLogHeader) {
    const bool commit = (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
    // Each frame header sets this afresh. After a commit it stays true, so writes that follow the
    // page go straight down until a header with zero in bytes 4-7 clears it.
    f->writeThrough = commit;
    if (commit) {
      // The header gathers with the frames before it; its page, the transaction's last
      // write, sends them all.
      if (g.empty()) f->start = at;
      g.insert(g.end(), bytes, bytes + n);
      return SQLITE_OK;
    }
  }
  if (g.empty()) f->start = at;
  g.insert(g.end(), bytes, bytes + n);
  // The size is tested after the append, so the buffer can pass kMaxGathered by part of one write
  // before it is sent.
  if (f->writeThrough || g.size() >= kMaxGathered) return Flush(f);
  return SQLITE_OK;
}

int Truncate(sqlite3_file* file, sqlite3_int64 size) {
  LogFile* f = Log(file);
  // Gathered bytes must land before the cut; sent later, they could make the file longer again.
  if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->below->pMethods->xTruncate(f->below, size);
}

int Sync(sqlite3_file* file, int flags) {
  LogFile* f = Log(file);
  // The sync below covers only what has been written to it, so a flush that fails must stop here
  // and not report success.
  if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->below->pMethods->xSync(f->below, flags);
}

int FileSize(sqlite3_file* file, sqlite3_int64* size) {
  LogFile* f = Log(file);
  // Gathered bytes count towards the size although the file does not have them yet.
  if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->below->pMethods->xFileSize(f->below, size);
}

int Lock(sqlite3_file* file, int level) { return Log(file)->below->pMethods->xLock(Log(file)->below, level); }
int Unlock(sqlite3_file* file, int level) { return Log(file)->below->pMethods->xUnlock(Log(file)->below, level); }
int CheckReservedLock(sqlite3_file* file, int* out) {
  return Log(file)->below->pMethods->xCheckReservedLock(Log(file)->below, out);
}

int FileControl(sqlite3_file* file, int op, void* arg) {
  LogFile* f = Log(file);
  // The operation code is not looked at, so the flush comes before every one of them.
  if (const int rc = Flush(f); rc != SQLITE_OK) return rc;
  return f->below->pMethods->xFileControl(f->below, op, arg);
}

int SectorSize(sqlite3_file* file) { return Log(file)->below->pMethods->xSectorSize(Log(file)->below); }
int DeviceCharacteristics(sqlite3_file* file) {
  return Log(file)->below->pMethods->xDeviceCharacteristics(Log(file)->below);
}

// Version 1: SQLite asks shared memory and memory maps of the main database file only.
const sqlite3_io_methods kLogMethods = {
    1,        Close,      Read,        Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs* below = Below(vfs);
  // Other files are opened by the layer below directly in SQLite's memory, with its own methods,
  // so their later calls do not pass through here.
  if (!(flags & SQLITE_OPEN_WAL)) return below->xOpen(below, name, file, flags, outFlags);
  LogFile* f = Log(file);
  f->base.pMethods = nullptr;  // SQLite closes nothing if the open fails
  f->below = reinterpret_cast<sqlite3_file*>(f + 1);
  f->below->pMethods = nullptr;
  const int rc = below->xOpen(below, name, f->below, flags, outFlags);
  if (rc != SQLITE_OK) {
    // A failed open may still have set the methods below, and such a file has to be closed. SQLite
    // sees only the null pointer in base, so it will not do it.
    if (f->below->pMethods) f->below->pMethods->xClose(f->below);
    return rc;
  }
  // SQLite is C code and cannot handle an exception, so running out of memory is turned into an
  // error code.
  f->gathered = new (std::nothrow) std::vector<unsigned char>();
  if (!f->gathered) {
    f->below->pMethods->xClose(f->below);
    return SQLITE_NOMEM;
  }
  f->start = 0;
  f->writeThrough = false;
  // Set last: from here on SQLite will call Close, which needs the buffer and the file below in
  // place.
  f->base.pMethods = &kLogMethods;
  return SQLITE_OK;
}

// The rest is the layer below's.
int Delete(sqlite3_vfs* vfs, const char* name, int syncDir) { return Below(vfs)->xDelete(Below(vfs), name, syncDir); }
// Each forwarder passes the lower VFS as the first argument, since its functions expect their own
// object and not this one.
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  return Below(vfs)->xAccess(Below(vfs), name, flags, out);
}
int FullPathname(sqlite3_vfs* vfs, const char* name, int n, char* out) {
  return Below(vfs)->xFullPathname(Below(vfs), name, n, out);
}
void* DlOpen(sqlite3_vfs* vfs, const char* name) { return Below(vfs)->xDlOpen(Below(vfs), name); }
void DlError(sqlite3_vfs* vfs, int n, char* out) { Below(vfs)->xDlError(Below(vfs), n, out); }
// Declares a function that returns a pointer to a function, the form SQLite gives xDlSym.
void (*DlSym(sqlite3_vfs* vfs, void* lib, const char* symbol))(void) {
  return Below(vfs)->xDlSym(Below(vfs), lib, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* lib) { Below(vfs)->xDlClose(Below(vfs), lib); }
int Randomness(sqlite3_vfs* vfs, int n, char* out) { return Below(vfs)->xRandomness(Below(vfs), n, out); }
int Sleep(sqlite3_vfs* vfs, int micros) { return Below(vfs)->xSleep(Below(vfs), micros); }
int CurrentTime(sqlite3_vfs* vfs, double* out) { return Below(vfs)->xCurrentTime(Below(vfs), out); }
int GetLastError(sqlite3_vfs* vfs, int n, char* out) { return Below(vfs)->xGetLastError(Below(vfs), n, out); }
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
  return Below(vfs)->xCurrentTimeInt64(Below(vfs), out);
}

}  // namespace

// Registers the VFS on the first call and returns its name on each; call_once makes callers on
// other threads wait until registration is done. The VFS object is static because SQLite keeps the
// pointer for as long as it is registered.
const char* GatheringVfsName() {
  static constexpr const char* kName = "legions-gathering";
  static std::once_flag once;
  std::call_once(once, [] {
    static sqlite3_vfs vfs{};
    sqlite3_vfs* below = sqlite3_vfs_find(nullptr);
    // From version 2 on, SQLite uses xCurrentTimeInt64.
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per file: a LogFile with the lower layer's file object
    // right behind it.
    vfs.szOsFile = static_cast<int>(sizeof(LogFile)) + below->szOsFile;
    vfs.mxPathname = below->mxPathname;
    vfs.zName = kName;
    vfs.pAppData = below;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    vfs.xAccess = Access;
    vfs.xFullPathname = FullPathname;
    vfs.xDlOpen = DlOpen;
    vfs.xDlError = DlError;
    vfs.xDlSym = DlSym;
    vfs.xDlClose = DlClose;
    vfs.xRandomness = Randomness;
    vfs.xSleep = Sleep;
    vfs.xCurrentTime = CurrentTime;
    vfs.xGetLastError = GetLastError;
    vfs.xCurrentTimeInt64 = CurrentTimeInt64;
    sqlite3_vfs_register(&vfs, 0);
  });
  return kName;
}

}  // namespace lb
