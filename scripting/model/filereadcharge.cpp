#include "filereadcharge.h"

#include <filesystem>
#include <system_error>

long long FileReadCharge::Steps(const char* path)
{
    std::error_code failed;
    if (!path || !std::filesystem::is_regular_file(path, failed))
        return 16;
    const std::uintmax_t bytes = std::filesystem::file_size(path, failed);
    return 16 + (failed ? 0 : static_cast<long long>(bytes));
}
