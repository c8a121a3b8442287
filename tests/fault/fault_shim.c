/* Faults of a file system on demand, for tests that run a program under
 * LD_PRELOAD. Only files whose path contains QVX_FAULT_PATH and that are
 * opened for writing are affected:
 *   QVX_FAULT_WRITE_LIMIT=N  after N bytes written (all such files together)
 *                            writes return ENOSPC; the write that crosses the
 *                            limit is cut short there, as on a full disk
 *   QVX_FAULT_FSYNC=1        fsync and fdatasync fail with EIO
 *   QVX_FAULT_CLOSE=1        close (and fclose) closes but reports EIO
 *   QVX_FAULT_RENAME=1       a rename onto such a path fails with EIO
 *   QVX_FAULT_SIGNAL=S       the write that brings the bytes written to such
 *                            files to QVX_FAULT_SIGNAL_AFTER (default 0) or
 *                            beyond then raises signal S (once) in the
 *                            writing thread, as a Ctrl+C or a logout in the
 *                            middle of a save
 * Reading: files opened for reading only whose path contains
 * QVX_FAULT_READ_PATH fail as a disk with a bad sector does:
 *   QVX_FAULT_READ_AFTER=N   after N bytes read (all such files together)
 *                            reads return EIO; the read that crosses the
 *                            limit is cut short there
 * Descriptors come from open/openat (and their 64-bit names), streams from
 * fopen; writes through write and fwrite are counted, reads through read and
 * pread. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

/* Each interposed call finds the C library's own function through next and forwards to it, either
   injecting the fault the environment asks for or passing the result back. Opening decides what is
   affected: descriptors are flagged in watched by number, streams are kept in streams by pointer,
   and later calls look only there, since they no longer have a path. The exception is rename,
   which tests its target path directly. Both kinds of write draw on the one byte count in written. */
#define MAX_FDS 4096
#define MAX_STREAMS 64

static unsigned char watched[MAX_FDS];
static unsigned char readWatched[MAX_FDS];
static FILE* streams[MAX_STREAMS];
static long long written;
static long long readSoFar;
static int signalled;

static const char* env(const char* name)
{
    /* An empty variable counts as unset. The environment is read at each call, so a change made
       while the program runs takes effect at the next one. */
    const char* v = getenv(name);
    return v && *v ? v : NULL;
}

static int matches(const char* path)
{
    /* A plain substring test: the pattern "out" matches "/tmp/out.txt". Without a pattern nothing
       matches, so no file is affected. */
    const char* pattern = env("QVX_FAULT_PATH");
    return pattern && path && strstr(path, pattern) != NULL;
}

static int on(const char* name)
{
    const char* v = env(name);
    return v && strcmp(v, "0") != 0;
}

/* Bytes that may still be written, or -1 without a limit. */
static long long room(void)
{
    const char* v = env("QVX_FAULT_WRITE_LIMIT");
    if (!v)
        return -1;
    /* Clamped at 0, so that a used-up limit can't be mistaken for the -1 that means no limit. Text
       that isn't a number reads as 0, a disk full from the start. */
    const long long limit = atoll(v);
    return written >= limit ? 0 : limit - written;
}

static int matchesRead(const char* path)
{
    const char* pattern = env("QVX_FAULT_READ_PATH");
    return pattern && path && strstr(path, pattern) != NULL;
}

/* Bytes that may still be read, or -1 without a limit. */
static long long readRoom(void)
{
    const char* v = env("QVX_FAULT_READ_AFTER");
    if (!v)
        return -1;
    const long long limit = atoll(v);
    return readSoFar >= limit ? 0 : limit - readSoFar;
}

/* The signal of QVX_FAULT_SIGNAL, sent once when its byte count is reached,
 * to the thread that writes: its handler has run when raise returns, so the
 * save is interrupted at that write whatever the process. (A signal sent to
 * the process may go to any thread, and a thread-sanitized program holds it
 * back until that thread reaches a point of the sanitizer's own, by which
 * time the save may have ended; the sanitizer runs a raised one at once.) */
static void signalIfDue(void)
{
    const char* v = env("QVX_FAULT_SIGNAL");
    if (!v || signalled)
        return;
    const char* after = env("QVX_FAULT_SIGNAL_AFTER");
    if (written < (after ? atoll(after) : 0))
        return;
    signalled = 1;
    raise(atoi(v));
}

static void* next(const char* name)
{
    /* RTLD_NEXT searches the libraries after this one; calling the function by its name would come
       straight back to the wrapper and recurse. */
    return dlsym(RTLD_NEXT, name);
}

static void watch(int fd, const char* path, int flags)
{
    if (fd >= 0 && fd < MAX_FDS) {
        watched[fd] = (flags & (O_WRONLY | O_RDWR)) && matches(path);
        readWatched[fd] = (flags & O_ACCMODE) == O_RDONLY && matchesRead(path);
    }
}

static int isWatched(int fd)
{
    return fd >= 0 && fd < MAX_FDS && watched[fd];
}

/* The mode argument exists only when the flags may create a file, so it is read only then;
   otherwise 0 is passed on. Each function that expands this has its own cached pointer. */
#define OPEN_LIKE(name, ...)                                                                       \
    mode_t mode = 0;                                                                               \
    if (flags & (O_CREAT | __O_TMPFILE)) {                                                         \
        va_list args;                                                                              \
        va_start(args, flags);                                                                     \
        mode = va_arg(args, mode_t);                                                               \
        va_end(args);                                                                              \
    }                                                                                              \
    static int (*real)() = NULL;                                                                   \
    if (!real)                                                                                     \
        real = (int (*)())next(name);                                                              \
    const int fd = real(__VA_ARGS__, flags, mode);                                                 \
    watch(fd, path, flags);                                                                        \
    return fd;

int open(const char* path, int flags, ...) { OPEN_LIKE("open", path) }
int open64(const char* path, int flags, ...) { OPEN_LIKE("open64", path) }
int openat(int dir, const char* path, int flags, ...) { OPEN_LIKE("openat", dir, path) }
int openat64(int dir, const char* path, int flags, ...) { OPEN_LIKE("openat64", dir, path) }

ssize_t write(int fd, const void* data, size_t n)
{
    static ssize_t (*real)(int, const void*, size_t) = NULL;
    if (!real)
        real = (ssize_t (*)(int, const void*, size_t))next("write");
    if (isWatched(fd)) {
        const long long left = room();
        if (left == 0 && n > 0) {
            errno = ENOSPC;
            return -1;
        }
        if (left > 0 && (long long)n > left)
            n = (size_t)left;
        const ssize_t done = real(fd, data, n);
        if (done > 0)
            written += done;
        signalIfDue();
        return done;
    }
    return real(fd, data, n);
}

/* Cuts a read of n bytes from a watched file to what may still be read;
 * 0 when nothing may: the read then fails with EIO. */
static size_t readable(int fd, size_t n, int* fails)
{
    *fails = 0;
    if (fd < 0 || fd >= MAX_FDS || !readWatched[fd])
        return n;
    const long long left = readRoom();
    if (left == 0 && n > 0)
        *fails = 1;
    if (left > 0 && (long long)n > left)
        n = (size_t)left;
    return n;
}

ssize_t read(int fd, void* data, size_t n)
{
    static ssize_t (*real)(int, void*, size_t) = NULL;
    if (!real)
        real = (ssize_t (*)(int, void*, size_t))next("read");
    int fails;
    n = readable(fd, n, &fails);
    if (fails) {
        errno = EIO;
        return -1;
    }
    const ssize_t done = real(fd, data, n);
    if (done > 0 && fd >= 0 && fd < MAX_FDS && readWatched[fd])
        readSoFar += done;
    return done;
}

static ssize_t preadLike(const char* name, int fd, void* data, size_t n, off_t at)
{
    ssize_t (*real)(int, void*, size_t, off_t) = (ssize_t (*)(int, void*, size_t, off_t))next(name);
    int fails;
    n = readable(fd, n, &fails);
    if (fails) {
        errno = EIO;
        return -1;
    }
    const ssize_t done = real(fd, data, n, at);
    if (done > 0 && fd >= 0 && fd < MAX_FDS && readWatched[fd])
        readSoFar += done;
    return done;
}

ssize_t pread(int fd, void* data, size_t n, off_t at) { return preadLike("pread", fd, data, n, at); }
ssize_t pread64(int fd, void* data, size_t n, off_t at) { return preadLike("pread64", fd, data, n, at); }

static int syncLike(const char* name, int fd)
{
    int (*real)(int) = (int (*)(int))next(name);
    if (isWatched(fd) && on("QVX_FAULT_FSYNC")) {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int fsync(int fd) { return syncLike("fsync", fd); }
int fdatasync(int fd) { return syncLike("fdatasync", fd); }

int close(int fd)
{
    static int (*real)(int) = NULL;
    if (!real)
        real = (int (*)(int))next("close");
    const int faulty = isWatched(fd) && on("QVX_FAULT_CLOSE");
    if (fd >= 0 && fd < MAX_FDS)
        watched[fd] = readWatched[fd] = 0;
    const int result = real(fd);
    if (faulty && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*) = NULL;
    if (!real)
        real = (int (*)(const char*, const char*))next("rename");
    /* Fails before anything is moved, so both names stay as they were. */
    if (on("QVX_FAULT_RENAME") && matches(to)) {
        errno = EIO;
        return -1;
    }
    return real(from, to);
}

static int streamIndex(FILE* f)
{
    /* Free slots hold NULL, so a null stream must not match one. */
    for (int i = 0; i < MAX_STREAMS; ++i)
        if (f && streams[i] == f)
            return i;
    return -1;
}

static FILE* fopenLike(const char* name, const char* path, const char* mode)
{
    FILE* (*real)(const char*, const char*) = (FILE * (*)(const char*, const char*)) next(name);
    FILE* f = real(path, mode);
    if (f && matchesRead(path) && !strpbrk(mode, "wa+") && fileno(f) >= 0 && fileno(f) < MAX_FDS)
        readWatched[fileno(f)] = 1;
    if (f && matches(path) && strpbrk(mode, "wa+"))
        for (int i = 0; i < MAX_STREAMS; ++i)
            if (!streams[i]) {
                streams[i] = f;
                break;
            }
    return f;
}

FILE* fopen(const char* path, const char* mode) { return fopenLike("fopen", path, mode); }
FILE* fopen64(const char* path, const char* mode) { return fopenLike("fopen64", path, mode); }

size_t fwrite(const void* data, size_t size, size_t count, FILE* f)
{
    static size_t (*real)(const void*, size_t, size_t, FILE*) = NULL;
    if (!real)
        real = (size_t (*)(const void*, size_t, size_t, FILE*))next("fwrite");
    if (size == 0 || streamIndex(f) < 0)
        return real(data, size, count, f);
    const long long left = room();
    if (left == 0) {
        errno = ENOSPC;
        return 0;
    }
    if (left > 0 && (long long)(size * count) > left)
        count = (size_t)left / size;
    const size_t done = real(data, size, count, f);
    written += (long long)(done * size);
    signalIfDue();
    if (left > 0 && done * size >= (size_t)left)
        errno = ENOSPC;
    return done;
}

int fclose(FILE* f)
{
    static int (*real)(FILE*) = NULL;
    if (!real)
        real = (int (*)(FILE*))next("fclose");
    const int i = streamIndex(f);
    if (i >= 0)
        streams[i] = NULL;
    if (f && fileno(f) >= 0 && fileno(f) < MAX_FDS)
        readWatched[fileno(f)] = 0;
    const int result = real(f);
    if (i >= 0 && on("QVX_FAULT_CLOSE") && result == 0) {
        errno = EIO;
        return EOF;
    }
    return result;
}
