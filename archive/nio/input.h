#pragma once
// The library's byte input. read() returns fewer bytes than asked only at the
// end of the stream; bytes given back with unread() are delivered again first.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nio {

class input {
public:
    virtual ~input() = default;

    virtual void begin() {}
    virtual void end() {}
    virtual void finish() {}
    virtual void abandon() {}
    virtual void unread(const char* bytes, std::size_t n);
    virtual std::int64_t size() const { return -1; }  // -1: unknown

    std::size_t read(char* buffer, std::size_t n);
    int read_char()  // 0..255, or -1 at the end
    {
        if (_back_index < _back.size()) return take_pushed_back_char();
        return _read_char();
    }
    std::uint64_t tell() const { return _tell() - pushed_back(); }
    bool seek(std::uint64_t position);
    void drop_pushed_back() { _back.clear(), _back_index = 0; }

    virtual std::size_t _read(char* buffer, std::size_t n) = 0;
    virtual int _read_char();
    virtual std::uint64_t _tell() const { return _position; }
    virtual bool _seek(std::uint64_t) { return false; }

protected:
    std::uint64_t _position = 0;  // bytes delivered by _read, plus seeks

private:
    std::size_t pushed_back() const { return _back.size() - _back_index; }
    int take_pushed_back_char();

    std::vector<char> _back;
    std::size_t _back_index = 0;
};

}  // namespace nio
