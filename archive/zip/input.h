#pragma once
// The decoded bytes of one zip entry: a chain of a data limit, decryption,
// decompression and a CRC-32 check over the archive input, which stands just
// after the entry's local header.
#include <memory>
#include <string>

#include "crc/crc32.h"
#include "generic/element.h"
#include "nio/cipher_input.h"
#include "nio/digest_input.h"
#include "pk/hmac_digest.h"
#include "nio/filter_input.h"
#include "nio/limited_input.h"
#include "zip/records.h"

namespace zip {

class input : public nio::filter_input {
public:
    // directory: what the central directory records of the entry (sizes and CRC), or null.
    input(nio::input& archive, const item_header& header, const std::string& passphrase, const generic::data* directory);
    ~input() override;

    void begin() override;
    void end() override;  // reads the rest, checks sizes and the CRC
    std::int64_t size() const override { return static_cast<std::int64_t>(_header.uncompressed_size); }
    std::size_t _read(char* buffer, std::size_t n) override;

protected:
    [[noreturn]] virtual void _get_passphrase();

private:
    std::uint64_t data_limit() const;
    std::unique_ptr<nio::input> make_decompression(nio::input& raw);
    std::uint64_t expected_size() const;  // the decoders of old methods stop there
    std::string read_raw(std::size_t n, const char* failure);
    nio::input& begin_traditional(nio::input& raw);
    nio::input& begin_aes(nio::input& raw);
    void check_authentication();
    void read_descriptor(data_descriptor& descriptor);

    nio::input& _archive;
    item_header _header;
    std::string _passphrase;
    std::string _encryption_header;  // read once, so another passphrase can be tried on it
    bool _has_directory = false;
    generic::data _directory;
    bool _limited = true;
    std::unique_ptr<nio::limited_input> _limit;
    std::unique_ptr<nio::cipher> _cipher;  // null for entries in the clear
    std::unique_ptr<pk::hmac_digest> _mac;  // AES entries: the authentication code over the stored data
    std::unique_ptr<nio::digest_input> _authenticated;
    std::unique_ptr<nio::cipher_input> _decrypted;
    std::unique_ptr<nio::input> _decompression;  // null for stored entries
    crc::zip_digest _crc;
    std::unique_ptr<nio::digest_input> _check;
    std::uint64_t _delivered = 0;
    bool _begun = false;
};

}  // namespace zip
