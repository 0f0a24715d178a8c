/*
 * Turns the entries of an archive into a series of objects offered to the user of the generic
 * reader. _run chooses between the central directory and the local headers in stream order, and
 * both paths hand their headers to _read_item. That method refills the same member objects for
 * each entry, so every change to them comes after an _acquire and is followed by an _offer.
 */
#include "zip/reader.h"

#include <memory>
#include <vector>

#include "basic/exception.h"
#include "nio/streams.h"
#include "zip/directory.h"
#include "zip/input.h"

namespace zip {

void reader::_run()
{
    if (_first_flag) {
        run_sequential();
    } else {
        run_directory();
    }
}

void reader::run_directory()
{
    // The whole directory is checked before the first entry is offered.
    std::vector<item_header> headers;
    directory().read(_input, [&](const item_header& header) { headers.push_back(header); });
    for (item_header& header : headers) _read_item(header);
}

void reader::run_sequential()
{
    for (;;) {
        char signature[4];
        if (_input.read(signature, 4) < 4 || signature[0] != 'P' || signature[1] != 'K') throw basic::format_exception("bad zip header");
        // Any other signature starting with "PK", such as that of the central directory, ends the
        // walk normally.
        if (std::string(signature, 4) != std::string("PK\x03\x04", 4)) return;
        _input.unread(signature, 4);
        item_header header;
        read_item_header(_input, header);
        _read_item(header);
    }
}

void reader::_read_item(item_header& header)
{
    const std::uint32_t attributes = header.external_attributes & 0x37;
    _acquire();
    if (header.folder) {
        _directory.name = header.name;
        _directory.first_time = _directory.second_time = header.modification.value();
        _directory.attributes = attributes;
        _offer(&_directory);
        // Steps over data stored with a folder so that the next local header is at the current
        // position.
        if (_first_flag) nio::advance(_input, header.compressed_size);
        return;
    }
    std::string name = header.name.empty() || header.name == "-" ? "file" : header.name;
    _file.name = name;
    _file.first_time = _file.second_time = header.modification.value();
    _file.attributes = attributes;
    _offer(&_file);

    // Asked only while no passphrase is known, and before the data is offered.
    if (_passphrase.empty() && header.encryption_kind != no_encryption) {
        _acquire();
        _passphrase_request.text.clear();
        _offer(&_passphrase_request);
    }

    _acquire();
    _fork.name = name;
    _fork.type = 0;
    _fork.size = header.uncompressed_size;
    _fork.packed_size = header.compressed_size;
    _fork.crc = header.crc;
    _fork.data = generic::data();
    _fork.data.offset = header.local_offset;
    _fork.data.size = header.uncompressed_size;
    _fork.data.packed_size = header.compressed_size;
    _fork.data.crc = header.crc;
    _fork.data.method = header.method;
    // Directory entries come without a stream; the user gets the offset, sizes and method instead.
    if (!_first_flag) {
        _fork.source = nullptr;
        _offer(&_fork);
        return;
    }
    auto entry = std::make_unique<zip::input>(_input, header, _passphrase, nullptr);
    // Taken before begin(), so whatever begin() reads counts as part of compressed_size.
    std::uint64_t data_start = _input.tell();
    entry->begin();
    _fork.source = entry.get();
    _offer(&_fork);
    // The entry must outlive this wait, because _fork.source points to it.
    _acquire();  // the user is done with the data
    entry.reset();
    std::uint64_t data_end = data_start + header.compressed_size;
    // Skips what was not read: with data from 100, 50 bytes long, and the stream at 130, 20 bytes
    // remain.
    if (_input.tell() < data_end) nio::advance(_input, data_end - _input.tell());
    _fork.source = nullptr;
}

}  // namespace zip
