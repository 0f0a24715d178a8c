#include "fs/segmented_input.h"

#include "fs/functions.h"
#include "nio/paths.h"
#include "nio/streams.h"

namespace fs {

namespace {

std::string zero_filled(int number, int digits)
{
    std::string text = std::to_string(number);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits - static_cast<int>(text.size())), '0');
    return text;
}

}  // namespace

segmented_input::segmented_input(file& first, const std::string& marker, int digits)
    : nio::multi_input(), _file(first), _first_path(first.path()), _marker(marker), _digits(digits)
{
    attach(_file);
}

// The first part's name up to its marker, the part's number and the current
// part's extension; a first name without the marker and a one names only itself.
std::string segmented_input::part_path(int number) const
{
    std::string name = nio::leaf_name(_first_path);
    const std::size_t at = name.find(_marker + zero_filled(1, _digits));
    if (at != std::string::npos)
        name = name.substr(0, at + _marker.size()) + zero_filled(number, _digits);
    name += nio::leaf_ext(_file.path());
    std::string path = nio::stem(_file.path());
    nio::append(path, name);
    return path;
}

void segmented_input::open_part(const std::string& path)
{
    _file.set_path(path);
    _file.open();
    attach(_file);
}

void segmented_input::next()
{
    _file.close();
    const std::string path = part_path(_number);
    if (path == _file.path() || !exists(path))
        return;
    open_part(path);
    ++_number;
}

// Parts are read from the first on: a position is reached by reading up to it.
// The first part is opened by its own path, so a seek while it is the current
// part finds it too.
bool segmented_input::_seek(std::uint64_t position)
{
    _file.close();
    _source = nullptr;
    _position = 0;
    _number = 2;
    if (!exists(_first_path))
        return false;
    open_part(_first_path);
    return nio::skip(*this, position) == position;
}

}  // namespace fs
