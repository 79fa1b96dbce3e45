#include "server/sqlite_sync_counter.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

namespace skarm::server {

namespace {

std::atomic<uint64_t> gSyncs{0};
sqlite3_vfs* gReal = nullptr;
sqlite3_vfs gCounting;
sqlite3_io_methods gMethods;

// Our file header, followed in the same allocation by the real layer's file.
struct CountingFile {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<CountingFile*>(f)->real; }

int fileClose(sqlite3_file* f) {
  sqlite3_file* r = real(f);
  return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
int fileRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return real(f)->pMethods->xRead(real(f), p, n, o); }
int fileWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return real(f)->pMethods->xWrite(real(f), p, n, o);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int fileSync(sqlite3_file* f, int flags) {
  ++gSyncs;
  return real(f)->pMethods->xSync(real(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int fileLock(sqlite3_file* f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int fileUnlock(sqlite3_file* f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int fileCheckLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int fileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int fileDevice(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int fileUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
  auto* file = reinterpret_cast<CountingFile*>(f);
  file->real = reinterpret_cast<sqlite3_file*>(file + 1);
  const int rc = gReal->xOpen(gReal, name, file->real, flags, outFlags);
  // Without methods of its own the file was not opened, and ours must not be called.
  file->base.pMethods = file->real->pMethods ? &gMethods : nullptr;
  return rc;
}

}  // namespace

const char* countingSqliteVfs() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Before SQLite starts: its allocation statistics take one process-wide lock for every
    // allocation, which every reader and the writer then queue for (a login makes dozens).
    // Nothing here reads them. Too late if this process used SQLite already; then it only costs.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_initialize();
    gReal = sqlite3_vfs_find(nullptr);
    // A copy keeps the real layer's own data pointer, which some of its functions read.
    gCounting = *gReal;
    gCounting.zName = "skarm-counting";
    gCounting.szOsFile = static_cast<int>(sizeof(CountingFile)) + gReal->szOsFile;
    gCounting.xOpen = vfsOpen;
    gMethods = sqlite3_io_methods{3,          fileClose,  fileRead,    fileWrite,      fileTruncate, fileSync,
                                  fileSize,   fileLock,   fileUnlock,  fileCheckLock,  fileControl,  fileSectorSize,
                                  fileDevice, fileShmMap, fileShmLock, fileShmBarrier, fileShmUnmap, fileFetch,
                                  fileUnfetch};
    sqlite3_vfs_register(&gCounting, 0);
  });
  return gCounting.zName;
}

uint64_t sqliteSyncCount() { return gSyncs.load(); }

}  // namespace skarm::server
