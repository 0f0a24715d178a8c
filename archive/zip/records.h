#pragma once
// The records of a zip archive (little-endian throughout) and their readers
// and writers.
#include <cstdint>
#include <string>

#include "fs/time.h"
#include "nio/input.h"
#include "nio/output.h"

namespace zip {

constexpr std::uint32_t local_signature = 0x04034B50;
constexpr std::uint32_t central_signature = 0x02014B50;
constexpr std::uint32_t descriptor_signature = 0x08074B50;
constexpr std::uint32_t end_signature = 0x06054B50;
constexpr std::uint32_t end_64_signature = 0x06064B50;
constexpr std::uint32_t end_64_locator_signature = 0x07064B50;
constexpr std::uint32_t digital_signature = 0x05054B50;
constexpr std::uint32_t spanning_signature = 0x30304B50;

enum flags : std::uint16_t { encrypted_flag = 1, descriptor_flag = 8, utf8_flag = 0x800 };
enum encryption { no_encryption = 0, traditional_encryption = 1, aes_encryption = 2 };

struct item_header {
    bool central = false;
    bool folder = false;
    bool test = false;
    std::uint8_t host = 3;
    std::uint8_t made_by = 20;
    std::uint16_t version_needed = 20;
    std::uint16_t flags = 0;
    std::uint32_t method = 0;
    fs::time modification;
    std::uint8_t check_byte = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::string name;  // UTF-8, without a trailing "/"
    std::uint32_t disk_start = 0;
    std::uint16_t internal_attributes = 0;
    std::uint32_t external_attributes = 0;
    std::uint64_t local_offset = 0;
    std::string comment;
    bool marker_seen = false;
    bool spanning_marker = false;
    std::string extra;
    std::uint32_t encryption_kind = no_encryption;
    std::uint32_t aes_vendor_version = 0;
    std::uint64_t aes_key_length = 0;
    bool reserve_zip64 = false;  // writer: the local header keeps room for 64-bit sizes
};

struct data_descriptor {
    std::uint32_t crc = 0;
    std::uint32_t compressed_size = 0;
    std::uint32_t uncompressed_size = 0;
};

struct end_header_group {
    std::uint32_t this_disk = 0;
    std::uint32_t directory_disk = 0;
    std::uint32_t end_64_disk = 0;
    std::uint32_t total_disks = 1;
    std::uint64_t entries_here = 0;
    std::uint64_t total_entries = 0;
    std::uint64_t directory_size = 0;
    std::uint64_t directory_offset = 0;
    std::string comment;
    std::uint64_t records_start = 0;  // reader: where the end records begin, so where the directory ends
};

// Readers: each throws basic::format_exception on bad input.
void read_item_header(nio::input& in, item_header& header);
void read_data_descriptor(nio::input& in, data_descriptor& descriptor);
std::uint64_t read_end_header_group(nio::input& in, end_header_group& group);  // position of the end record

// Writers.
void write_item_header_local(nio::output& out, item_header& header);
void write_item_header(nio::output& out, item_header& header);
void write_data_descriptor(nio::output& out, const data_descriptor& descriptor);
void write_end_header_group(nio::output& out, const end_header_group& group);
std::size_t local_header_size(const item_header& header);  // bytes the local header takes

}  // namespace zip
