/*
 * Owns one append-only log descriptor. Open replaces any earlier one, Line and Text build a
 * complete line and hand it to WriteWhole, and the destructor closes it.
 */
#include "tool/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

LogFile::~LogFile() {
    Close();
}

void LogFile::Open(const char* path) {
    // Closing first means a second Open releases the earlier descriptor instead of leaking it.
    Close();
    if (path == nullptr) return;
    mFd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
}

void LogFile::Close() {
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
}

void LogFile::Line(const char* text, long number, const char* tail) {
    if (mFd < 0) return;
    // 24 bytes hold any 64-bit long in decimal: 20 digits, a sign and the NUL.
    char numberText[24];
    std::snprintf(numberText, sizeof numberText, "%ld", number);
    std::string line(text);
    line.append(numberText).append(tail).push_back('\n');
    WriteWhole(line);
}

void LogFile::Text(std::string_view text) {
    if (mFd < 0) return;
    std::string line(text);
    line.push_back('\n');
    WriteWhole(line);
}

void LogFile::WriteWhole(std::string_view line) {
    // One write per line (O_APPEND), so the line reaches the file at once and whole.
    const char* pending = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(mFd, pending, left);
        if (written < 0) {
            // An interrupted write is retried. Any other error drops the rest of the line without
            // a report.
            if (errno == EINTR) continue;
            return;
        }
        // A short write continues from the first byte not yet written.
        pending += written;
        left -= static_cast<std::size_t>(written);
    }
}
