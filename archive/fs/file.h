#pragma once
// A file on disk as a channel: one system call per read or write request.
#include <string>

#include "nio/channel.h"

namespace fs {

class file : public nio::channel {
public:
    enum mode { closed = 0, read_only = 1, read_write = 2, create_new = 3, create_or_truncate = 4 };

    file() = default;
    file(const std::string& path, int mode);
    ~file() override;
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    void open() { _open(_path, read_only); }
    void open_rw() { _open(_path, read_write); }
    bool is_open() const { return _descriptor >= 0; }
    bool create(bool overwrite);  // true when created under a normalised name
    void create_temp(const std::string& folder);  // a new file of a fresh name in folder
    void close();
    bool unlink(bool throw_on_failure);
    bool move(const std::string& to) const;
    bool copy(const std::string& to) const;
    void set_path(const std::string& path) { _path = path; }
    const std::string& path() const { return _path; }
    int descriptor() const { return _descriptor; }

    std::size_t _read(char* buffer, std::size_t n) override;
    void write(const char* bytes, std::size_t n) override;
    std::uint64_t _tell() const override;
    bool _seek(std::uint64_t position) override;
    std::int64_t size() const override;
    bool resize(std::uint64_t length) override;
    std::uint64_t tell() const override { return input::tell(); }

    int _open(const std::string& path, int mode);

private:
    std::string _path;
    int _descriptor = -1;
};

}  // namespace fs
