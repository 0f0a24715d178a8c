/*
 * Hands out runs of 12-byte units from one block and takes them back. restart must run before the
 * first request, as it sets the pointers that divide the block into text, gap and units. A request
 * tries an exact free list and the gap between lo_unit and hi_unit, then falls to
 * alloc_units_rare, which glues neighbours, splits a larger block or takes room from the text
 * side. Free blocks are linked by offset through their own first bytes, and _stamps counts them
 * per class.
 */
#include "ppmdi/suballocator.h"

#include <cstring>
#include <new>

#include "basic/exception.h"

namespace ppmdi {

namespace {

constexpr std::uint32_t empty_node = 0xFFFFFFFFu;
constexpr std::uint32_t glue_period = 1u << 13;

// A free block: the stamp marks it free, units is its length.
struct node {
    std::uint32_t stamp;
    std::uint32_t next;
    // Set to 0 once a block before this one has absorbed it during gluing.
    std::uint32_t units;
};
static_assert(sizeof(node) == suballocator::unit_size);

node* as_node(void* p) { return static_cast<node*>(p); }

void copy_units(void* to, const void* from, unsigned units) { std::memmove(to, from, units * suballocator::unit_size); }

}  // namespace

// The align offset is 1 to 4, so no block lies at offset 0, which means none, and the units area
// ends on a multiple of 4.
suballocator::suballocator(std::uint32_t size) : _size(size), _align_offset(4 - (size & 3))
{
    // Pages of the block are touched only as the model grows into them. One unit
    // more at the end stops any walk over the units.
    const std::size_t total = static_cast<std::size_t>(_align_offset) + size + unit_size;
    _memory.reset(new (std::nothrow) unsigned char[total]);
    if (!_memory) throw basic::algorithm_exception("not enough memory for the PPMd model");
    _base = _memory.get();
    std::memset(_base + _align_offset + size, 0, unit_size);
    unsigned k = 0;
    for (unsigned i = 0; i < num_indexes; ++i) {
        // Classes grow by 1, 2, 3 and then 4 units: 1 to 4, 6 to 12, 15 to 24, 28 to 128. A count
        // between two classes maps to the larger, so 5 units give index 4, which holds 6.
        unsigned step = i >= 12 ? 4 : (i >> 2) + 1;
        do {
            _units_to_index[k++] = static_cast<std::uint8_t>(i);
        } while (--step);
        _index_to_units[i] = static_cast<std::uint8_t>(k);
    }
}

void suballocator::restart()
{
    std::memset(_free_list, 0, sizeof _free_list);
    std::memset(_stamps, 0, sizeof _stamps);
    text = _base + _align_offset;
    hi_unit = text + _size;
    // For 1 MiB this makes 10922 * 7 = 76454 units, or 917448 bytes, and leaves 131128 bytes for
    // text.
    lo_unit = units_start = hi_unit - _size / 8 / unit_size * 7 * unit_size;
    glue_count = 0;
}

void suballocator::insert_node(void* p, unsigned index)
{
    node* n = as_node(p);
    n->stamp = empty_node;
    n->next = _free_list[index];
    n->units = index_to_units(index);
    _free_list[index] = ref(p);
    ++_stamps[index];
}

// The list must not be empty; callers test its head first.
void* suballocator::remove_node(unsigned index)
{
    node* n = as_node(ptr(_free_list[index]));
    _free_list[index] = n->next;
    --_stamps[index];
    return n;
}

void suballocator::split_block(void* p, unsigned old_index, unsigned new_index)
{
    unsigned units = index_to_units(old_index) - index_to_units(new_index);
    unsigned char* rest = static_cast<unsigned char*>(p) + index_to_units(new_index) * unit_size;
    unsigned index = units_to_index(units);
    if (index_to_units(index) != units) {
        // A remainder that is no class size is cut in two. Cutting 28 units down to 1 leaves 27:
        // 24 go to their own class and the last 3 to index 2. The tail is at most 3 units, where
        // index is count minus one.
        unsigned k = index_to_units(--index);
        insert_node(rest + k * unit_size, units - k - 1);
    }
    insert_node(rest, index);
}

void suballocator::glue_free_blocks()
{
    std::uint32_t head = 0;
    std::uint32_t* previous = &head;
    glue_count = glue_period;
    // The counts restart because each block comes back through insert_node below.
    std::memset(_stamps, 0, sizeof _stamps);
    // The order-0 context always holds the top unit, so only the gap needs a guard.
    if (lo_unit != hi_unit) as_node(lo_unit)->stamp = 0;

    for (unsigned i = 0; i < num_indexes; ++i) {
        std::uint32_t next = _free_list[i];
        _free_list[i] = 0;
        while (next != 0) {
            node* n = as_node(ptr(next));
            if (n->units != 0) {
                *previous = next;
                previous = &n->next;
                node* following;
                // The run ends at a unit in use, at the guarded gap or at the zeroed unit past the
                // end. Absorbed blocks stay linked with length 0, so the chain holds and the
                // second loop skips them.
                while ((following = n + n->units)->stamp == empty_node) {
                    n->units += following->units;
                    following->units = 0;
                }
            }
            next = n->next;
        }
    }
    *previous = 0;

    while (head != 0) {
        node* n = as_node(ptr(head));
        // Read before insert_node overwrites the link.
        head = n->next;
        unsigned units = n->units;
        if (units == 0) continue;
        // A run of 300 units becomes two blocks of 128 and one of 44.
        for (; units > 128; units -= 128, n += 128) insert_node(n, num_indexes - 1);
        unsigned index = units_to_index(units);
        if (index_to_units(index) != units) {
            unsigned k = index_to_units(--index);
            insert_node(n + k, units - k - 1);
        }
        insert_node(n, index);
    }
}

void* suballocator::alloc_units_rare(unsigned index)
{
    // The count is 0 after restart, so the first request to get here glues. After that, gluing
    // waits until 8192 requests have found no larger block.
    if (glue_count == 0) {
        glue_free_blocks();
        if (_free_list[index] != 0) return remove_node(index);
    }
    unsigned i = index;
    do {
        if (++i == num_indexes) {
            std::uint32_t bytes = index_to_units(index) * unit_size;
            --glue_count;
            // The strict comparison keeps at least one byte between text and units_start.
            if (static_cast<std::uint32_t>(units_start - text) > bytes) return units_start -= bytes;
            return nullptr;
        }
    } while (_free_list[i] == 0);
    void* block = remove_node(i);
    split_block(block, i, index);
    return block;
}

void* suballocator::alloc_units(unsigned index)
{
    if (_free_list[index] != 0) return remove_node(index);
    std::uint32_t bytes = index_to_units(index) * unit_size;
    if (bytes <= static_cast<std::uint32_t>(hi_unit - lo_unit)) {
        void* block = lo_unit;
        lo_unit += bytes;
        return block;
    }
    return alloc_units_rare(index);
}

void* suballocator::alloc_context()
{
    // Both ends of the gap move by whole units, so if they differ there is room for one context.
    if (hi_unit != lo_unit) return hi_unit -= unit_size;
    if (_free_list[0] != 0) return remove_node(0);
    return alloc_units_rare(0);
}

// The caller must go on with the returned pointer: a free block of the smaller class is filled and
// the old one released whole, otherwise the surplus is split off in place.
void* suballocator::shrink_units(void* old, unsigned old_units, unsigned new_units)
{
    unsigned i0 = units_to_index(old_units);
    unsigned i1 = units_to_index(new_units);
    if (i0 == i1) return old;
    if (_free_list[i1] != 0) {
        void* block = remove_node(i1);
        copy_units(block, old, new_units);
        insert_node(old, i0);
        return block;
    }
    split_block(old, i0, i1);
    return old;
}

void* suballocator::move_units_up(void* old, unsigned units)
{
    unsigned index = units_to_index(units);
    // Only blocks near the start of the units move, and only to a free block that is not lower. An
    // empty list has head 0, below any block's offset, so it returns here too and remove_node is
    // never reached without a block.
    if (static_cast<unsigned char*>(old) > units_start + 16 * 1024 || ref(old) > _free_list[index]) return old;
    void* block = remove_node(index);
    copy_units(block, old, units);
    if (static_cast<unsigned char*>(old) != units_start) {
        insert_node(old, index);
    } else {
        // The lowest block joins no list; its room goes to the text area.
        units_start += index_to_units(index) * unit_size;
    }
    return block;
}

void suballocator::free_units(void* p, unsigned units)
{
    insert_node(p, units_to_index(units));
}

void suballocator::special_free_unit(void* p)
{
    if (static_cast<unsigned char*>(p) != units_start) {
        insert_node(p, 0);
    } else {
        as_node(p)->stamp = empty_node;
        units_start += unit_size;
    }
}

void suballocator::expand_text_area()
{
    std::uint32_t count[num_indexes] = {};
    if (lo_unit != hi_unit) as_node(lo_unit)->stamp = 0;
    node* n = as_node(units_start);
    for (; n->stamp == empty_node; n += n->units) {
        // Stamp 0 marks a block as taken over by the text area, and the count says how many its
        // list must lose.
        n->stamp = 0;
        ++count[units_to_index(n->units)];
    }
    units_start = reinterpret_cast<unsigned char*>(n);

    for (unsigned i = 0; i < num_indexes; ++i) {
        std::uint32_t* next = &_free_list[i];
        while (count[i] != 0) {
            node* current = as_node(ptr(*next));
            while (current->stamp == 0) {
                *next = current->next;
                current = as_node(ptr(*next));
                --_stamps[i];
                if (--count[i] == 0) break;
            }
            next = &current->next;
        }
    }
}

std::uint32_t suballocator::used_memory() const
{
    std::uint32_t units = 0;
    for (unsigned i = 0; i < num_indexes; ++i) units += _stamps[i] * index_to_units(i);
    return _size - static_cast<std::uint32_t>(hi_unit - lo_unit) - static_cast<std::uint32_t>(units_start - text) -
           units * unit_size;
}

}  // namespace ppmdi
