/*
 * Feeds the file through SHA-256 in blocks of 64 KiB, so memory use does not grow with its size.
 */
#include "scriptdigest.h"

#include "pf_regularfile.h"

#include <nettle/sha2.h>

#include <cstdio>

PF_String ScriptDigest::OfFile(const char* path)
{
    FILE* file = path ? PF_RegularFile::OpenForReading(path) : nullptr;
    if (!file)
        return PF_String();
    sha256_ctx context;
    sha256_init(&context);
    unsigned char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof(block), file)) > 0)
        sha256_update(&context, got, block);
    // A zero from fread means the end or an error alike; only the stream can tell, and not after
    // fclose.
    const bool failed = std::ferror(file);
    std::fclose(file);
    if (failed)
        return PF_String();
    unsigned char digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof(digest), digest);
    char text[2 * SHA256_DIGEST_SIZE + 1];
    // The next byte's digits overwrite each terminator; a byte of 10 gives "0a".
    for (size_t i = 0; i < sizeof(digest); ++i)
        std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return PF_String(text);
}
