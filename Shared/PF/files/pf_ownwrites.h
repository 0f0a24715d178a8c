#pragma once
#include <string>

// The application's own replacing writes, announced to whoever watches files so
// that they are not reported back as changes made by someone else. Without a
// listener (nobody watches files) an announcement does nothing.
class PF_OwnWriteListener {
public:
    virtual void WillWrite(const char* path) = 0;
    virtual void DidWrite(const char* path) = 0;

protected:
    ~PF_OwnWriteListener() = default;
};

// The listener stays for the rest of the process once set; null removes it.
void PF_SetOwnWriteListener(PF_OwnWriteListener* listener);

// Announces a write of `path` for as long as it lives.
class PF_OwnWrite {
public:
    explicit PF_OwnWrite(const std::string& path);
    ~PF_OwnWrite();
    PF_OwnWrite(const PF_OwnWrite&) = delete;
    PF_OwnWrite& operator=(const PF_OwnWrite&) = delete;

private:
    PF_OwnWriteListener* fListener;
    std::string fPath;
};
