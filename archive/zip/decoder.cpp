#include "zip/decoder.h"

#include "basic/exception.h"

namespace zip {

namespace {

// The local header must agree with what the central directory records of the
// entry; with a data descriptor it may leave the CRC and sizes at 0.
void check_against_directory(const item_header& local, const generic::data& central)
{
    bool same = central.method == ~std::uint32_t(0) || local.method == central.method;
    bool ae2 = local.encryption_kind == aes_encryption && local.aes_vendor_version == 2;
    if (!(local.flags & descriptor_flag))
        same = same && (ae2 || local.crc == central.crc) && local.compressed_size == central.packed_size &&
               local.uncompressed_size == central.size;
    if (!same) throw basic::format_exception("zip item header does not match the central directory");
}

}  // namespace

decoder::~decoder()
{
    _entry.reset();
}

nio::input* decoder::open(const generic::data& data)
{
    _entry.reset();
    if (_input.tell() != data.offset && !_input.seek(data.offset))
        throw basic::format_exception("zip decoder cannot seek within the archive");
    item_header header;
    read_item_header(_input, header);
    if (header.central) throw basic::format_exception("bad zip item header");
    check_against_directory(header, data);
    _entry = std::make_unique<zip::input>(_input, header, _passphrase, &data);
    _entry->begin();
    return _entry.get();
}

void decoder::close()
{
    if (!_entry) return;
    std::unique_ptr<zip::input> entry = std::move(_entry);
    entry->end();
}

}  // namespace zip
