#pragma once

#include <string_view>

// The run's log file: opened for appending (created rw-rw-r-- under the umask when missing,
// never truncated). Each line is a fixed text, a decimal number and an optional tail, written
// with one write() so that it reaches the file at once. A closed log writes nothing.
class LogFile {
  public:
    constexpr LogFile() = default;
    ~LogFile();

    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Opens `path`; on failure the log stays closed and nothing is reported.
    void Open(const char* path);
    void Close();
    bool IsOpen() const { return mFd >= 0; }

    // Writes `text`, `number` in decimal, `tail` and a newline.
    void Line(const char* text, long number, const char* tail = "");
    // Writes `text` and a newline.
    void Text(std::string_view text);

  private:
    void WriteWhole(std::string_view line);
    int mFd = -1;
};

// The log of the run; see gDoLogging for when lines are written.
extern LogFile gOfile;
