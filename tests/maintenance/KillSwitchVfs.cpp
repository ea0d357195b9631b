/*
 * Wraps the process's default SQLite VFS in a shim, registers it as the new default, and counts
 * every write, truncate, sync and delete that passes through it. When the count reaches the
 * target, the process sends itself SIGKILL. Each open puts the real file's storage right after a
 * ShimFile header in one buffer. Every I/O call then forwards to the inner file's own method
 * table. Only files opened after install() go through the shim.
 */
#include "KillSwitchVfs.h"

#include <csignal>
#include <sqlite3.h>
#include <unistd.h>

namespace killswitch {

namespace {

// The VFS that was the default at install time; every call ends up here.
sqlite3_vfs* real = nullptr;
// A copy of the real VFS with open and delete replaced; it stays registered, so it needs static
// storage.
sqlite3_vfs shim;
long counted = 0;
long target = 0;

// Pre-increment makes the first change number 1, so a target of 0 is never met and install(0) only
// counts. SIGKILL cannot be caught, so nothing gets flushed or closed, as in a crash.
void tick()
{
    if (++counted == target)
        ::kill(::getpid(), SIGKILL);
}

// base must come first: SQLite hands back a pointer to base, and it is cast straight to ShimFile.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* inner;
};

sqlite3_file* inner(sqlite3_file* f)
{
    return reinterpret_cast<ShimFile*>(f)->inner;
}

// Reads the inner file's method table, which xOpen set only when the real open produced one.
const sqlite3_io_methods* io(sqlite3_file* f)
{
    return inner(f)->pMethods;
}

int xClose(sqlite3_file* f)
{
    return io(f)->xClose(inner(f));
}
int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o)
{
    return io(f)->xRead(inner(f), b, n, o);
}
// tick runs before forwarding, so with change:3 the first two writes reach the file and the
// process dies before the third.
int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    tick();
    return io(f)->xWrite(inner(f), b, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    tick();
    return io(f)->xTruncate(inner(f), size);
}
int xSync(sqlite3_file* f, int flags)
{
    tick();
    return io(f)->xSync(inner(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return io(f)->xFileSize(inner(f), size);
}
int xLock(sqlite3_file* f, int l)
{
    return io(f)->xLock(inner(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return io(f)->xUnlock(inner(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* out)
{
    return io(f)->xCheckReservedLock(inner(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg)
{
    return io(f)->xFileControl(inner(f), op, arg);
}
int xSectorSize(sqlite3_file* f)
{
    return io(f)->xSectorSize(inner(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return io(f)->xDeviceCharacteristics(inner(f));
}
// An inner table below version 2 has no shared-memory entries, so an error is returned rather than
// calling a missing pointer.
int xShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** p)
{
    return io(f)->iVersion >= 2 ? io(f)->xShmMap(inner(f), page, size, extend, p) : SQLITE_IOERR;
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return io(f)->iVersion >= 2 ? io(f)->xShmLock(inner(f), offset, n, flags) : SQLITE_IOERR;
}
void xShmBarrier(sqlite3_file* f)
{
    if (io(f)->iVersion >= 2)
        io(f)->xShmBarrier(inner(f));
}
// With no shared memory there is nothing to unmap, so this reports success.
int xShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return io(f)->iVersion >= 2 ? io(f)->xShmUnmap(inner(f), deleteFlag) : SQLITE_OK;
}
// A null page with SQLITE_OK tells SQLite to fall back to xRead when the inner file has no
// memory-mapped fetch.
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p)
{
    if (io(f)->iVersion >= 3)
        return io(f)->xFetch(inner(f), o, n, p);
    *p = nullptr;
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p)
{
    return io(f)->iVersion >= 3 ? io(f)->xUnfetch(inner(f), o, p) : SQLITE_OK;
}

// Advertises version 3, so SQLite may call every entry; each wrapper checks the inner file's
// version itself.
const sqlite3_io_methods methods = {3,
                                    xClose,
                                    xRead,
                                    xWrite,
                                    xTruncate,
                                    xSync,
                                    xFileSize,
                                    xLock,
                                    xUnlock,
                                    xCheckReservedLock,
                                    xFileControl,
                                    xSectorSize,
                                    xDeviceCharacteristics,
                                    xShmMap,
                                    xShmLock,
                                    xShmBarrier,
                                    xShmUnmap,
                                    xFetch,
                                    xUnfetch};

// szOsFile reserves sizeof(ShimFile) plus the real size, so s + 1 is where the real file lives.
// pMethods is cleared first so a failed open is detectable. A null base.pMethods then tells SQLite
// not to call xClose. Opening is not counted.
int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* s = reinterpret_cast<ShimFile*>(file);
    s->inner = reinterpret_cast<sqlite3_file*>(s + 1);
    s->inner->pMethods = nullptr;
    const int rc = real->xOpen(real, name, s->inner, flags, outFlags);
    s->base.pMethods = s->inner->pMethods ? &methods : nullptr;
    return rc;
}

// A deletion counts as a change just like a write.
int xDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    tick();
    return real->xDelete(real, name, syncDir);
}

} // namespace

void install(long killAt)
{
    target = killAt;
    real = sqlite3_vfs_find(nullptr);
    shim = *real;
    // Sizes SQLite's per-file buffer to hold the header and the real file together.
    shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
    shim.zName = "killswitch";
    shim.xOpen = xOpen;
    shim.xDelete = xDelete;
    // The 1 makes the shim the default, so connections that name no VFS go through it.
    sqlite3_vfs_register(&shim, 1);
}

long changes()
{
    return counted;
}

} // namespace killswitch
