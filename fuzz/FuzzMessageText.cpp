// Loads the input as typed-message text, writes the message out again and loads
// that: what was read must survive its own round trip.
#include "pf_memstream.h"
#include "pf_message.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        return 0;
    PF_MemStream input;
    input.OpenRead(data, static_cast<int>(size));
    PF_Message message;
    message.Load(&input);

    PF_MemStream output;
    output.OpenWrite(256);
    message.Save(&output, true);
    output.Rewind();
    PF_Message again;
    again.Load(&output);
    if (again.CountKeys() != message.CountKeys())
        std::abort();
    return 0;
}
