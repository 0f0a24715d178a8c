#pragma once
// The PPMd variant I model: contexts of up to 16 preceding bytes with their
// symbol statistics, information inheritance when new contexts are made,
// secondary escape estimation, and the three ways of going on when memory runs
// out (restart, cut off the least-used contexts, freeze). Encoder and decoder
// drive the same model symbol by symbol.
#include <cstdint>

#include "ppmdi/ppm_context.h"
#include "ppmdi/see2_context.h"
#include "ppmdi/suballocator.h"

namespace range {
class encoder;
class decoder;
}  // namespace range

namespace ppmdi {

class model {
public:
    static constexpr int min_order = 2;
    static constexpr int max_order = 16;
    static constexpr int end_mark = -1;
    static constexpr int data_error = -2;

    explicit model(suballocator& memory);

    void start(unsigned order, unsigned restoration);  // order 2 to 16, restoration 0 to 2
    void encode_symbol(range::encoder& coder, int symbol);  // end_mark escapes past the root
    int decode_symbol(range::decoder& coder);  // a byte, end_mark or data_error

private:
    ppm_context* context(std::uint32_t r) const { return reinterpret_cast<ppm_context*>(_memory.ptr(r)); }
    ppm_state* stats(const ppm_context* c) const { return reinterpret_cast<ppm_state*>(_memory.ptr(c->stats)); }
    ppm_context* suffix(const ppm_context* c) const { return context(c->suffix); }
    std::uint32_t ref(const void* p) const { return _memory.ref(p); }
    bool is_context(std::uint32_t r) const { return _memory.ptr(r) >= _memory.units_start; }

    void restart_model();
    void restore_model(ppm_context* c1, ppm_context* f_successor);
    void refresh(ppm_context* c, unsigned old_units, unsigned scale);
    std::uint32_t cut_off(ppm_context* c, unsigned order);
    std::uint32_t remove_bin_contexts(ppm_context* c, unsigned order);
    ppm_context* create_successors(bool skip, ppm_state* s1, ppm_context* c);
    ppm_context* reduce_order(ppm_state* s1, ppm_context* c);
    void update_model();
    void rescale();
    void next_context();
    void update1();
    void update1_0();
    void update2();
    void update_bin();
    std::uint16_t* bin_summ();
    see2_context* make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq);

    suballocator& _memory;
    ppm_context* _min_context = nullptr;
    ppm_context* _max_context = nullptr;
    ppm_state* _found_state = nullptr;
    unsigned _order_fall = 0;
    unsigned _init_esc = 0;
    unsigned _prev_success = 0;
    unsigned _max_order = 0;
    unsigned _restore_method = 0;
    std::int32_t _run_length = 0;
    std::int32_t _init_rl = 0;
    std::uint8_t _ns2indx[260];
    std::uint8_t _ns2bsindx[256];
    see2_context _dummy_see;
    see2_context _see[24][32];
    std::uint16_t _bin_summ[25][64];
};

}  // namespace ppmdi
