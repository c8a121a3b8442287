#include "io/savefile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace io {

namespace {

std::atomic<unsigned long long> earlyWriteback{kEarlyWritebackBytes};

std::string systemReason(int error)
{
    return std::strerror(error);
}

// The folder part of a path ("." for a bare name) and the name part.
void splitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        folder = ".";
        name = path;
    } else {
        folder = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// The path that is really replaced: a symbolic link is followed to the file
// it names, which is made when it does not exist yet (a dangling link stays a
// link and gets its file). Links to links are followed as the system would;
// ELOOP when they go round.
bool resolvedTarget(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved)) {
            target = resolved;
            return true;
        }
        std::string next(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), next.data(), next.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= next.size())
            return true;
        next.resize(static_cast<std::size_t>(n));
        if (next.front() != '/') {
            std::string folder, name;
            splitPath(target, folder, name);
            next = folder + "/" + next;
        }
        target = std::move(next);
    }
    errno = ELOOP;
    return false;
}

std::string resolvedTarget(const QString& fileName)
{
    std::string target;
    if (!resolvedTarget(QFile::encodeName(fileName).toStdString(), target))
        throw SaveError(fileName, systemReason(errno));
    return target;
}

// Temporary files that a signal ending the process (an interrupt from the
// terminal, a logout, a kill) removes before the process goes: the old file
// stays, and nothing of the save is left beside it. The slots are fixed, so
// the handler reads them without taking a lock or touching the heap: a slot
// is free, being filled, live (its path complete), or taken by the handler,
// which is never given back, as the process is ending.
enum SlotState : int { kFree, kFilling, kLive, kTaken };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};
constexpr int kTemporarySlots = 64;
TemporarySlot temporaries[kTemporarySlots];
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

extern "C" void removeTemporariesAndEnd(int signal)
{
    for (TemporarySlot& slot : temporaries) {
        int live = kLive;
        if (slot.state.compare_exchange_strong(live, kTaken))
            ::unlink(slot.path);
    }
    // Ends the process as the signal would have: blocked while this runs, it
    // is delivered again, with its default action, when this returns.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
}

// The handler goes on each of those signals that still has its default
// action; a signal the program ignores or handles itself is left to it.
void removeTemporariesOnEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : kEndingSignals) {
            struct sigaction current {};
            if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
                current.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler {};
            handler.sa_handler = removeTemporariesAndEnd;
            sigemptyset(&handler.sa_mask);
            for (const int other : kEndingSignals)
                sigaddset(&handler.sa_mask, other);
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

// Puts path in a slot; the slot, or -1 when every slot is in use (the file is
// then removed on failures only, as before).
int rememberTemporary(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    removeTemporariesOnEndingSignals();
    for (int i = 0; i < kTemporarySlots; ++i) {
        int free = kFree;
        if (temporaries[i].state.compare_exchange_strong(free, kFilling)) {
            std::memcpy(temporaries[i].path, path.c_str(), path.size() + 1);
            temporaries[i].state.store(kLive);
            return i;
        }
    }
    return -1;
}

// After the file was renamed or removed.
void forgetTemporary(int& slot)
{
    if (slot >= 0) {
        int live = kLive;
        temporaries[slot].state.compare_exchange_strong(live, kFree);
    }
    slot = -1;
}

// A file size limit (ulimit -f) ends the process with SIGXFSZ on the write
// that passes it, leaving the temporary file behind and saying nothing.
// Ignored, that write fails with EFBIG and the save ends as on a full disk.
// A handler the program set itself is left as it is.
void ignoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
    });
}

// Creates a new empty file ".NAME.XXXXXX" beside target, opened for writing;
// returns its descriptor and path, or -1 with errno set.
int createBeside(const std::string& target, mode_t mode, std::string& tempPath)
{
    std::string folder, name;
    splitPath(target, folder, name);
    thread_local std::mt19937_64 random(std::random_device{}() ^
                                  static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A long name is shortened so that the temporary name stays a valid name.
    if (name.size() > 200)
        name.resize(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'x');
        for (char& c : suffix)
            c = kLetters[random() % (sizeof kLetters - 1)];
        tempPath = folder + "/." + name + "." + suffix;
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

SaveError::SaveError(const QString& fileName, const std::string& reason)
    : IoError("cannot write " + fileName.toStdString() + ": " + reason), reason_(reason)
{
}

SaveFile::SaveFile(const QString& fileName) : fileName_(fileName)
{
    if (fileName.isEmpty())
        throw SaveError(fileName, "no file name");
    targetPath_ = resolvedTarget(fileName);
    struct stat st {};
    bool replacing = false;
    if (::stat(targetPath_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw SaveError(fileName, systemReason(EISDIR));
        replacing = S_ISREG(st.st_mode);
    }
    ignoreFileSizeSignal();
    fd_ = createBeside(targetPath_, 0666, tempPath_);
    if (fd_ < 0) {
        const int error = errno;
        tempPath_.clear();
        throw SaveError(fileName, systemReason(error));
    }
    slot_ = rememberTemporary(tempPath_);
    // The new file gets the old one's permissions (the umask shaped a new one).
    if (replacing && ::fchmod(fd_, st.st_mode & 07777) != 0)
        fail(errno);
}

SaveFile::~SaveFile()
{
    if (!done_)
        discard();
}

void SaveFile::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
    forgetTemporary(slot_);
    done_ = true;
}

void SaveFile::fail(int error)
{
    discard();
    throw SaveError(fileName_, systemReason(error));
}

void SaveFile::write(std::string_view bytes)
{
    if (fd_ < 0)
        throw SaveError(fileName_, "the file is already closed");
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        const ssize_t n = ::write(fd_, data, chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        if (n == 0)
            fail(EIO);
        data += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<unsigned long long>(n);
    }
    // Only a start: errors of the writing itself are those of the sync in
    // commit, which waits for it all and is checked.
    const unsigned long long every = earlyWriteback;
    if (every > 0 && written_ - started_ >= every) {
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
    }
}

void setEarlyWritebackBytes(unsigned long long bytes)
{
    earlyWriteback = bytes;
}

void SaveFile::commit()
{
    if (fd_ < 0)
        throw SaveError(fileName_, "the file is already closed");
    // The data must be on the disk before the name points at it: a crash after
    // the rename must not leave an empty file in place of the old one.
    while (::fsync(fd_) != 0) {
        if (errno == EINTR)
            continue;
        // A file system that cannot sync (EINVAL) has nothing to report.
        if (errno == EINVAL)
            break;
        fail(errno);
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(tempPath_.c_str(), targetPath_.c_str()) != 0)
        fail(errno);
    tempPath_.clear();
    forgetTemporary(slot_);
    done_ = true;
    // The rename itself reaches the disk with the folder's sync. The new file
    // is complete and in place whatever this gives, so a failure is not one of
    // the save.
    std::string folder, name;
    splitPath(targetPath_, folder, name);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void saveFile(const QString& fileName, std::string_view bytes)
{
    saveFile(fileName, {}, bytes);
}

void saveFile(const QString& fileName, std::string_view prefix, std::string_view bytes)
{
    SaveFile file(fileName);
    file.write(prefix);
    file.write(bytes);
    file.commit();
}

ScratchFile::ScratchFile(const QString& fileName)
{
    const std::string target = resolvedTarget(fileName);
    std::string name;
    splitPath(target, folder_, name);
    ignoreFileSizeSignal();
    const int fd = createBeside(target, 0600, path_);
    if (fd < 0) {
        const int error = errno;
        path_.clear();
        throw SaveError(fileName, systemReason(error));
    }
    slot_ = rememberTemporary(path_);
    ::close(fd);
}

ScratchFile::~ScratchFile()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
    forgetTemporary(slot_);
}

std::string readWholeFile(const std::string& path, const QString& fileName)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    auto fail = [&](int error) -> std::string {
        throw IoError("cannot read " + fileName.toStdString() + ": " + systemReason(error));
    };
    if (fd < 0)
        return fail(errno);
    std::string bytes;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

}  // namespace io
