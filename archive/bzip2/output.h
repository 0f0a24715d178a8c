#pragma once
// Compresses everything written to it into one bzip2 stream of the given level
// (block size in units of 100,000 bytes). end() writes the last block and the
// stream trailer; a second end() does nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "bwt/transform.h"
#include "nio/filter_output.h"

namespace bzip2 {

class output : public nio::filter_output {
public:
    output(nio::output& sink, int level);

    void begin() override;
    void write(const char* bytes, std::size_t n) override;
    void flush() override;
    void end() override;

private:
    void add_run();
    void compress_block();
    void code_block(const unsigned char* last_column, std::uint32_t original_pointer);
    void put_bits(int count, std::uint32_t value);
    void put_stream_header();
    void drain(bool all);

    int _level;
    std::size_t _block_limit;
    std::vector<unsigned char> _block;
    int _run_byte = -1;
    unsigned _run_length = 0;
    std::uint32_t _block_crc = 0xFFFFFFFFu;
    std::uint32_t _combined_crc = 0;
    bool _header_written = false;
    bool _finalized = false;
    std::uint64_t _bit_buffer = 0;
    int _bit_count = 0;
    std::string _pending;  // whole bytes of coded output not yet written to the sink
    bwt::transform _sorter;
    std::vector<unsigned char> _last_column;
};

}  // namespace bzip2
