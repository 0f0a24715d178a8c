// Reads the input as a drawing style with its shape effects: as a JSON style
// object, and as a legacy text style block at versions that read the effects'
// values differently.
#include "m_style.h"
#include "pf_error.h"
#include "pf_memstream.h"
#include "zavodocreader.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT_MAX)
        return 0;
    {
        M_Style style(0);
        ZavoDocReader reader;
        PF_Error* error = nullptr;
        if (reader.load(reinterpret_cast<const char*>(data), size, &error))
            ZavoDocReader::catchReadFailures([&] { (void)style.Load(reader, false, false, nullptr, nullptr); }, &error);
        delete error;
    }
    for (int version : {15, 28, 37, 56}) {
        M_Style style(0);
        PF_MemStream stream;
        stream.OpenRead(data, static_cast<int>(size));
        stream.fVersion = version;
        (void)style.Load(&stream, false, false, nullptr, nullptr);
    }
    return 0;
}
