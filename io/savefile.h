// The one way every program of the toolset saves a file: the bytes go to a
// temporary file beside the target, every write, the sync and the close are
// checked, and only when all of them succeeded is the temporary file renamed
// over the target. On any failure the temporary file is removed, the old file
// stays as it was, byte for byte, and SaveError names the file and the reason
// ("cannot write NAME: No space left on device").
//
// The new file keeps the permissions of the file it replaces (a new file gets
// what the umask gives). A target that is a symbolic link is followed: the file
// it points to is replaced (made, when the link dangles), the link stays.
//
// A signal that ends the process during a save (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, while the program leaves it its default action) removes the
// temporary file before the process ends: the old file stays, and nothing
// of the save is left. ScratchFile's file is removed so too.
#pragma once

#include "io/ioerror.h"

#include <QString>

#include <string>
#include <string_view>

namespace io {

// A save that failed. what() is "cannot write NAME: REASON"; reason() is the
// system's text alone, for callers that phrase the message their own way.
class SaveError : public IoError {
public:
    SaveError(const QString& fileName, const std::string& reason);
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

class SaveFile {
public:
    // Creates the temporary file beside fileName. Raises SaveError when the
    // folder cannot take it or the target is a folder.
    explicit SaveFile(const QString& fileName);
    // Without a successful commit: closes and removes the temporary file.
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // Writes all the bytes; a short write or an error raises SaveError (the
    // temporary file is removed at once). Every few MB written, the disk is
    // asked to start writing them out (sync_file_range), so that the sync of
    // commit waits for the last few MB rather than the whole file.
    void write(std::string_view bytes);
    // Syncs the data to the disk, closes the file and renames it over the
    // target. Raises SaveError when any of these fails; the target is then
    // untouched.
    void commit();
    // Removes the temporary file; the target is untouched.
    void discard();

    const QString& fileName() const { return fileName_; }
    // The temporary file's path while it exists.
    const std::string& temporaryPath() const { return tempPath_; }

private:
    [[noreturn]] void fail(int error);

    QString fileName_;
    std::string targetPath_;  // the file renamed over (links followed)
    std::string tempPath_;
    int slot_ = -1;  // where a signal ending the process finds tempPath_
    int fd_ = -1;
    bool done_ = false;
    unsigned long long written_ = 0;  // bytes written so far
    unsigned long long started_ = 0;  // of which the disk was asked to write
};

// Bytes after which SaveFile asks the disk to start writing what it was
// given; 0 never asks, leaving it all to the sync of commit (as the
// benchmarks compare). The usual value is kEarlyWritebackBytes.
inline constexpr unsigned long long kEarlyWritebackBytes = 8ull << 20;
void setEarlyWritebackBytes(unsigned long long bytes);

// Saves bytes as fileName through a SaveFile.
void saveFile(const QString& fileName, std::string_view bytes);
// The same with a prefix written first (a byte-order mark, say).
void saveFile(const QString& fileName, std::string_view prefix, std::string_view bytes);

// A temporary file name in the folder of fileName, reserved by creating it
// empty: for writers (a library) that must open the file themselves. The file
// is removed when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const QString& fileName);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const std::string& path() const { return path_; }
    // The folder it lies in.
    const std::string& folder() const { return folder_; }

private:
    std::string path_;
    std::string folder_;
    int slot_ = -1;
};

// The file's whole content; SaveError-free: raises IoError "cannot read NAME: reason".
std::string readWholeFile(const std::string& path, const QString& fileName);

}  // namespace io
