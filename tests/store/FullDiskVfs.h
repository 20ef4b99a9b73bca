// A full disk without mounting anything: a SQLite VFS over the default one whose file writes fail
// with SQLITE_FULL once a byte budget is spent. While an instance lives it is the default VFS, so
// every connection the program opens goes through it.
#pragma once

#include <sqlite3.h>

#include <atomic>
#include <cstring>

// The callbacks SQLite calls are plain function pointers with no instance, so all state lives in
// function-local statics that they can reach; an instance only decides when the shim is registered
// and when the original default comes back.
class FullDiskVfs {
public:
    // The current default is captured before registering, so every forwarded call below reaches
    // the underlying VFS and never the shim itself.
    FullDiskVfs() {
        Real() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs& vfs = Shim();
        // Zeroing first leaves any field not set below null.
        std::memset(&vfs, 0, sizeof vfs);
        // Copying iVersion means SQLite calls the later optional methods only when the underlying
        // VFS defines them, and each of those is forwarded below.
        vfs.iVersion = Real()->iVersion;
        // SQLite allocates this many bytes for each open file: the shim's File header comes first
        // and the real file object follows it, which Open relies on when it points real at shim +
        // 1. On a 64-bit build File is two pointers, 16 bytes, so a real size of 120 gives 136.
        vfs.szOsFile = static_cast<int>(sizeof(File)) + Real()->szOsFile;
        vfs.mxPathname = Real()->mxPathname;
        vfs.zName = "molvane-full-disk";
        vfs.xOpen = &Open;
        // Captureless lambdas convert to the function pointers the struct needs; each ignores the
        // shim pointer it is given and passes Real(), because the real VFS expects its own struct.
        vfs.xDelete = [](sqlite3_vfs*, const char* n, int s) { return Real()->xDelete(Real(), n, s); };
        vfs.xAccess = [](sqlite3_vfs*, const char* n, int f, int* o) {
            return Real()->xAccess(Real(), n, f, o);
        };
        vfs.xFullPathname = [](sqlite3_vfs*, const char* n, int size, char* out) {
            return Real()->xFullPathname(Real(), n, size, out);
        };
        vfs.xDlOpen = [](sqlite3_vfs*, const char* n) { return Real()->xDlOpen(Real(), n); };
        vfs.xDlError = [](sqlite3_vfs*, int n, char* m) { Real()->xDlError(Real(), n, m); };
        vfs.xDlSym = [](sqlite3_vfs*, void* h, const char* s) { return Real()->xDlSym(Real(), h, s); };
        vfs.xDlClose = [](sqlite3_vfs*, void* h) { Real()->xDlClose(Real(), h); };
        vfs.xRandomness = [](sqlite3_vfs*, int n, char* out) { return Real()->xRandomness(Real(), n, out); };
        vfs.xSleep = [](sqlite3_vfs*, int us) { return Real()->xSleep(Real(), us); };
        vfs.xCurrentTime = [](sqlite3_vfs*, double* t) { return Real()->xCurrentTime(Real(), t); };
        vfs.xGetLastError = [](sqlite3_vfs*, int n, char* m) { return Real()->xGetLastError(Real(), n, m); };
        vfs.xCurrentTimeInt64 = [](sqlite3_vfs*, sqlite3_int64* t) {
            return Real()->xCurrentTimeInt64(Real(), t);
        };
        vfs.xSetSystemCall = [](sqlite3_vfs*, const char* n, sqlite3_syscall_ptr p) {
            return Real()->xSetSystemCall(Real(), n, p);
        };
        vfs.xGetSystemCall = [](sqlite3_vfs*, const char* n) { return Real()->xGetSystemCall(Real(), n); };
        vfs.xNextSystemCall = [](sqlite3_vfs*, const char* n) { return Real()->xNextSystemCall(Real(), n); };
        // Unlimited from the start, so opening and creating a database costs nothing until a test
        // calls Allow.
        Budget() = -1;
        // makeDflt 1 makes the shim the VFS used by every connection that names none.
        sqlite3_vfs_register(&vfs, 1);
    }
    // Registering the saved VFS again with makeDflt moves it back to the front of the list, which
    // restores it as the default. The budget goes back to -1 because files opened through the shim
    // keep its methods and still consult the budget.
    ~FullDiskVfs() {
        sqlite3_vfs_unregister(&Shim());
        sqlite3_vfs_register(Real(), 1);
        Budget() = -1;
    }
    // Every instance shares the same statics, so a copy's destructor would unregister the shim
    // while the original still relies on it.
    FullDiskVfs(const FullDiskVfs&) = delete;
    FullDiskVfs& operator=(const FullDiskVfs&) = delete;

    // Bytes that may still be written before the disk is full; -1 for no limit.
    void Allow(long long bytes) { Budget() = bytes; }

private:
    // base must be the first member: SQLite passes the io methods a pointer to the block it
    // allocated, and R casts that pointer back to File to find the real file.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    // Returned by reference so the constructor can store the pointer through it.
    static sqlite3_vfs*& Real() {
        static sqlite3_vfs* real = nullptr;
        return real;
    }
    static sqlite3_vfs& Shim() {
        static sqlite3_vfs shim;
        return shim;
    }
    // The budget is atomic, so a single load or store is never torn when the test thread and a
    // writing thread touch it at once.
    static std::atomic<long long>& Budget() {
        static std::atomic<long long> budget{-1};
        return budget;
    }
    static sqlite3_file* R(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    // Only writes are charged. Truncation and shared-memory mapping pass through for free. With
    // 1000 bytes left, a 4096-byte write returns SQLITE_FULL and the budget stays at 1000, so a
    // later 600-byte write still succeeds and leaves 400. A negative budget skips the check
    // entirely.
    static int Write(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
        long long left = Budget().load();
        if (left >= 0) {
            // A refused write charges nothing and never reaches the real file, so the file keeps
            // whatever it held before.
            if (amount > left) return SQLITE_FULL;
            Budget() = left - amount;
        }
        return R(f)->pMethods->xWrite(R(f), data, amount, offset);
    }

    // One version-3 table is shared by every shim file. The initializer is positional, so its
    // entries must stay in the member order of sqlite3_io_methods.
    static const sqlite3_io_methods& Methods() {
        static const sqlite3_io_methods methods = {
            3,
            [](sqlite3_file* f) { return R(f)->pMethods->xClose(R(f)); },
            [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) {
                return R(f)->pMethods->xRead(R(f), d, n, o);
            },
            &Write,
            [](sqlite3_file* f, sqlite3_int64 size) { return R(f)->pMethods->xTruncate(R(f), size); },
            [](sqlite3_file* f, int flags) { return R(f)->pMethods->xSync(R(f), flags); },
            [](sqlite3_file* f, sqlite3_int64* size) { return R(f)->pMethods->xFileSize(R(f), size); },
            [](sqlite3_file* f, int l) { return R(f)->pMethods->xLock(R(f), l); },
            [](sqlite3_file* f, int l) { return R(f)->pMethods->xUnlock(R(f), l); },
            [](sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); },
            [](sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); },
            [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
            [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
            [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
                return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
            },
            [](sqlite3_file* f, int offset, int n, int flags) {
                return R(f)->pMethods->xShmLock(R(f), offset, n, flags);
            },
            [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
            [](sqlite3_file* f, int deleteFlag) { return R(f)->pMethods->xShmUnmap(R(f), deleteFlag); },
            // No memory-mapped pages: every write goes through Write above.
            [](sqlite3_file*, sqlite3_int64, int, void** out) {
                *out = nullptr;
                // A null page with SQLITE_OK makes SQLite read through xRead instead, so a fetch
                // never fails and never bypasses the budget.
                return SQLITE_OK;
            },
            [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
        };
        return methods;
    }

    // real points into the same block SQLite allocated for this file; szOsFile reserved room for
    // it right after the File header.
    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        File* shim = reinterpret_cast<File*>(file);
        shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
        int rc = Real()->xOpen(Real(), name, shim->real, flags, outFlags);
        // After a failed open the real file has no methods, and the shim must then have none too,
        // so SQLite does not call xClose on a file that never opened. The real result code is
        // returned unchanged.
        shim->base.pMethods = shim->real->pMethods ? &Methods() : nullptr;
        return rc;
    }
};
