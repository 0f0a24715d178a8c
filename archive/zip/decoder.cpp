#include "zip/decoder.h"

#include "basic/exception.h"

namespace zip {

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
