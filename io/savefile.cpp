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

// The path that is really replaced: a symbolic link's target when it exists.
std::string resolvedTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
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
    targetPath_ = resolvedTarget(QFile::encodeName(fileName).toStdString());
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
    const std::string target = resolvedTarget(QFile::encodeName(fileName).toStdString());
    std::string name;
    splitPath(target, folder_, name);
    ignoreFileSizeSignal();
    const int fd = createBeside(target, 0600, path_);
    if (fd < 0) {
        const int error = errno;
        path_.clear();
        throw SaveError(fileName, systemReason(error));
    }
    ::close(fd);
}

ScratchFile::~ScratchFile()
{
    if (!path_.empty())
        ::unlink(path_.c_str());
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
