#pragma once
// A folder: creating it and walking its entries ("." and ".." left out).
#include <memory>
#include <string>

namespace fs {

class directory {
public:
    explicit directory(const std::string& path, const std::string& pattern = "*") : _path(path), _pattern(pattern) {}

    bool create();  // with missing parents; false when it exists or cannot be made
    const std::string& path() const { return _path; }

    class iterator {
    public:
        iterator() = default;
        const std::string& operator*() const { return _current; }
        const std::string* operator->() const { return &_current; }
        iterator& operator++();
        bool operator==(const iterator& other) const { return _stream == other._stream; }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class directory;
        struct stream;
        std::shared_ptr<stream> _stream;
        std::string _folder;
        std::string _current;
    };

    iterator begin() const;  // throws "cannot open directory"
    iterator end() const { return iterator(); }

private:
    std::string _path;
    std::string _pattern;
};

}  // namespace fs
