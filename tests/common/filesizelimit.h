#pragma once
// A full disk stood in for by a file size limit: while one of these lives, no file of the
// process grows past the given number of bytes (a write beyond it fails, as on a full disk).
#include <csignal>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_ok = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        rlimit full = m_before;
        full.rlim_cur = bytes;
        m_ok = m_ok && setrlimit(RLIMIT_FSIZE, &full) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isValid() const { return m_ok; }

private:
    rlimit m_before {};
    void (*m_signal)(int) = nullptr;
    bool m_ok = false;
};
