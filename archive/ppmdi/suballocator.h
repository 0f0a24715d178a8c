#pragma once
// The memory manager of the PPMd model: one block, the text area growing up from
// its start and 12-byte units in the last seven eighths. Contexts come from the
// top of the units area, symbol arrays from the bottom or from 38 free lists of
// unit-count classes. Which request fails, and when, decides when the model is
// restarted or cut back, so the accounting follows variant I to the unit.
#include <cstdint>
#include <memory>

namespace ppmdi {

class suballocator {
public:
    static constexpr unsigned unit_size = 12;
    static constexpr unsigned num_indexes = 38;

    explicit suballocator(std::uint32_t size);  // bytes, at least one unit's worth

    std::uint32_t size() const { return _size; }
    unsigned char* base() const { return _base; }
    std::uint32_t ref(const void* p) const { return static_cast<std::uint32_t>(static_cast<const unsigned char*>(p) - _base); }
    unsigned char* ptr(std::uint32_t r) const { return _base + r; }

    unsigned index_to_units(unsigned index) const { return _index_to_units[index]; }
    unsigned units_to_index(unsigned units) const { return _units_to_index[units - 1]; }

    void restart();  // empties everything: all text and units free
    void reset_text(std::uint32_t offset) { text = _base + _align_offset + offset; }
    void* alloc_context();
    void* alloc_units(unsigned index);
    void* alloc_units_rare(unsigned index);
    void* shrink_units(void* old, unsigned old_units, unsigned new_units);
    void* move_units_up(void* old, unsigned units);
    void free_units(void* p, unsigned units);
    void special_free_unit(void* p);
    void insert_node(void* node, unsigned index);
    bool has_free(unsigned index) const { return _free_list[index] != 0; }
    std::uint32_t free_count(unsigned index) const { return _stamps[index]; }
    void expand_text_area();
    std::uint32_t used_memory() const;

    unsigned char* text = nullptr;         // next byte of the text area
    unsigned char* units_start = nullptr;  // start of the units area
    unsigned char* lo_unit = nullptr;      // free gap between lo_unit and hi_unit
    unsigned char* hi_unit = nullptr;
    std::uint32_t glue_count = 0;

private:
    void* remove_node(unsigned index);
    void split_block(void* p, unsigned old_index, unsigned new_index);
    void glue_free_blocks();

    std::uint32_t _size;
    std::uint32_t _align_offset;
    std::unique_ptr<unsigned char[]> _memory;
    unsigned char* _base;
    std::uint8_t _index_to_units[num_indexes];
    std::uint8_t _units_to_index[128];
    std::uint32_t _free_list[num_indexes] = {};
    std::uint32_t _stamps[num_indexes] = {};
};

}  // namespace ppmdi
