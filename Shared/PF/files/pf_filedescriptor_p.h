#pragma once
// Owner of one POSIX file descriptor, shared by the framework's Linux file code.
#include <unistd.h>

#include <utility>

class PFi_FileDescriptor {
public:
    explicit PFi_FileDescriptor(int fd) : fFd(fd) {}
    PFi_FileDescriptor(const PFi_FileDescriptor&) = delete;
    PFi_FileDescriptor& operator=(const PFi_FileDescriptor&) = delete;
    ~PFi_FileDescriptor()
    {
        if (fFd >= 0)
            close(fFd);
    }
    int Get() const { return fFd; }
    bool IsOpen() const { return fFd >= 0; }
    // Closes now and reports whether the close succeeded.
    bool Close() { return close(std::exchange(fFd, -1)) == 0; }
    // Holds `fd` instead, closing the one held.
    void Reset(int fd)
    {
        if (fFd >= 0)
            close(fFd);
        fFd = fd;
    }

private:
    int fFd;
};

// Copies the rest of the file `from` to the end of `to`, in the kernel where it
// can; false on a read or write failure.
bool PFi_CopyFileBytes(int from, int to);
