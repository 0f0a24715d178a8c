#pragma once
// What an archive holds, as a stream of elements: folders, files, the data
// forks of files, pass-phrase requests and the start of a split archive's parts. The kinds are plain records and
// share one header.
#include <cstdint>
#include <string>

#include "nio/input.h"

namespace generic {

class item;
class directory;
class file;
class fork;
class mover;
class passphrase;
class segment;

enum kind {
    directory_kind = 1,
    file_kind = 2,
    fork_kind = 3,
    mover_kind = 4,
    passphrase_kind = 5,
    segment_kind = 6,
};

class element {
public:
    explicit element(int kind) : _kind(kind) {}
    virtual ~element() = default;
    int kind() const { return _kind; }

    item* as_item();
    directory* as_directory();
    file* as_file();
    fork* as_fork();
    mover* as_mover();
    passphrase* as_passphrase();
    segment* as_segment();
    const item* as_item() const { return const_cast<element*>(this)->as_item(); }
    const directory* as_directory() const { return const_cast<element*>(this)->as_directory(); }
    const file* as_file() const { return const_cast<element*>(this)->as_file(); }
    const fork* as_fork() const { return const_cast<element*>(this)->as_fork(); }
    const mover* as_mover() const { return const_cast<element*>(this)->as_mover(); }
    const passphrase* as_passphrase() const { return const_cast<element*>(this)->as_passphrase(); }
    const segment* as_segment() const { return const_cast<element*>(this)->as_segment(); }

private:
    int _kind;
};

class item : public element {
public:
    using element::element;
    std::string name;
    std::uint64_t word = 0;
    std::uint64_t first_time = 0;   // 100 ns ticks since 1601-01-01 UTC
    std::uint64_t second_time = 0;
    std::uint32_t attributes = 0;
    std::uint32_t permissions = 0;
};

class directory : public item {
public:
    directory() : item(directory_kind) { permissions = 0750; }
};

class file : public item {
public:
    file() : item(file_kind) { permissions = 0640; }
};

class mover : public item {
public:
    mover() : item(mover_kind) {}
    std::string second_name;
};

// Where a fork's bytes are and what the format needs to open them.
struct data {
    std::uint64_t offset = 0;  // of the local header, from the start of the archive
    std::uint64_t second = 0;
    std::uint64_t size = 0;         // decoded size as the directory records it
    std::uint64_t packed_size = 0;  // stored size as the directory records it
    std::uint32_t crc = 0;
    std::uint32_t method = ~std::uint32_t(0);  // as the directory records it; all ones: unknown
};

class fork : public element {
public:
    fork() : element(fork_kind) {}
    std::string name;
    std::uint32_t type = 0;  // 0: the data fork
    std::uint64_t size = 0;
    std::uint64_t packed_size = ~std::uint64_t(0);  // all ones: unknown
    std::uint32_t crc = 0;
    generic::data data;
    nio::input* source = nullptr;  // where a writer takes the bytes from; not owned
};

class passphrase : public element {
public:
    passphrase() : element(passphrase_kind) {}
    std::string text;
};

// A further part of a split archive begins here.
class segment : public element {
public:
    segment() : element(segment_kind) {}
    std::uint32_t number = 0;  // of the part, the first being 1
};

inline item* element::as_item()
{
    return _kind == directory_kind || _kind == file_kind || _kind == mover_kind ? static_cast<item*>(this) : nullptr;
}
inline directory* element::as_directory() { return _kind == directory_kind ? static_cast<directory*>(this) : nullptr; }
inline file* element::as_file() { return _kind == file_kind ? static_cast<file*>(this) : nullptr; }
inline fork* element::as_fork() { return _kind == fork_kind ? static_cast<fork*>(this) : nullptr; }
inline mover* element::as_mover() { return _kind == mover_kind ? static_cast<mover*>(this) : nullptr; }
inline passphrase* element::as_passphrase() { return _kind == passphrase_kind ? static_cast<passphrase*>(this) : nullptr; }
inline segment* element::as_segment() { return _kind == segment_kind ? static_cast<segment*>(this) : nullptr; }

}  // namespace generic
