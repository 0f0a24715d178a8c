#pragma once
// One zip entry being written: bytes pass a CRC-32 check, then compression
// (and encryption, where the ciphers plug in) on their way to the archive.
#include <memory>
#include <string>

#include "crc/crc32.h"
#include "nio/cipher_output.h"
#include "nio/digest_output.h"
#include "pk/hmac_digest.h"
#include "nio/filter_output.h"
#include "zip/records.h"

namespace zip {

class output : public nio::filter_output {
public:
    output(nio::output& archive, item_header& header, const std::string& passphrase, int parameter, int level, bool test);
    ~output() override;

    void begin() override;
    void end() override;  // fills in the CRC and sizes; writes the data descriptor when flagged
    void write(const char* bytes, std::size_t n) override;
    void flush() override;

private:
    nio::output& begin_encryption();
    nio::output& begin_traditional();
    nio::output& begin_aes();

    nio::output& _archive;
    item_header& _header;
    std::string _passphrase;
    int _parameter;
    int _level;
    bool _test;
    crc::zip_digest _crc;
    std::unique_ptr<nio::cipher> _cipher;  // null for entries in the clear
    std::unique_ptr<pk::hmac_digest> _mac;  // AES entries: the authentication code over the stored data
    std::unique_ptr<nio::digest_output> _authenticated;
    std::unique_ptr<nio::cipher_output> _encrypted;
    std::unique_ptr<nio::output> _compression;  // null for stored entries
    std::unique_ptr<nio::digest_output> _check;
    std::uint64_t _written = 0;
    std::uint64_t _sink_start = 0;
};

}  // namespace zip
