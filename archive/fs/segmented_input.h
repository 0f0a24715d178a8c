#pragma once
// Reads the numbered parts of a split archive as one input: the first part's
// name holds a marker and the number 1 ("backup.part01.zip" with the marker
// "part" and two digits), and each part that runs dry opens the next number in
// the same folder, until one does not exist.
#include <string>

#include "fs/file.h"
#include "nio/multi_input.h"

namespace fs {

class segmented_input : public nio::multi_input {
public:
    // `first` is open on the first part; it is reopened on each part in turn.
    segmented_input(file& first, const std::string& marker, int digits);

    bool _seek(std::uint64_t position) override;  // from the start of the first part

protected:
    void next() override;

private:
    std::string part_path(int number) const;
    void open_part(const std::string& path);

    file& _file;
    std::string _first_path;
    std::string _marker;
    int _digits;
    int _number = 2;  // of the next part
};

}  // namespace fs
