// Reads the input as the token text of the line-oriented formats, cycling through
// every kind of read until the data is used up.
#include "pf_memstream.h"
#include "pf_rgbcolor.h"
#include "pf_string.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    PF_MemStream stream;
    stream.OpenRead(data, static_cast<int>(size));
    stream.fEscapes = size > 0 && (data[0] & 1);
    char buffer[64];
    for (int step = 0; !stream.AtEOF(); ++step) {
        const int before = stream.FilePos();
        int i = 0;
        unsigned int u = 0;
        float f = 0;
        bool b = false;
        rgb_color color {};
        PF_String text;
        switch (step % 10) {
        case 0: stream.ReadInt(&i); break;
        case 1: stream.ReadUint(&u); break;
        case 2: stream.ReadFloat(&f); break;
        case 3: stream.ReadBool(&b); break;
        case 4: stream.ReadString(sizeof buffer, buffer); break;
        case 5: stream.ReadQuoteString(&text); break;
        case 6: stream.ReadLine(sizeof buffer, buffer); break;
        case 7: stream.ReadColor(&color); break;
        case 8: stream.ReadPath(&text, false); break;
        default: stream.ReadQuoteString(sizeof buffer, buffer); break;
        }
        // A read that took nothing must not stop the walk through the data.
        if (step % 10 == 9 && stream.FilePos() == before) {
            char c = 0;
            stream.ReadChar(&c);
        }
    }
    return 0;
}
