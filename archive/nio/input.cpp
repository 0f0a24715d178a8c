#include "nio/input.h"

#include <cstring>

namespace nio {

void input::unread(const char* bytes, std::size_t n)
{
    if (n == 0) return;
    if (_back_index >= n) {
        _back_index -= n;
        std::memcpy(_back.data() + _back_index, bytes, n);
        return;
    }
    std::vector<char> grown(bytes, bytes + n);
    grown.insert(grown.end(), _back.begin() + _back_index, _back.end());
    _back.swap(grown);
    _back_index = 0;
}

int input::take_pushed_back_char()
{
    unsigned char c = static_cast<unsigned char>(_back[_back_index++]);
    if (_back_index == _back.size()) drop_pushed_back();
    return c;
}

std::size_t input::read(char* buffer, std::size_t n)
{
    std::size_t got = 0;
    if (_back_index < _back.size()) {
        got = std::min(n, pushed_back());
        std::memcpy(buffer, _back.data() + _back_index, got);
        _back_index += got;
        if (_back_index == _back.size()) drop_pushed_back();
        if (got == n) return got;
    }
    return got + _read(buffer + got, n - got);
}

int input::_read_char()
{
    char c;
    return _read(&c, 1) == 1 ? static_cast<unsigned char>(c) : -1;
}

bool input::seek(std::uint64_t position)
{
    if (!_seek(position)) return false;
    drop_pushed_back();
    return true;
}

}  // namespace nio
