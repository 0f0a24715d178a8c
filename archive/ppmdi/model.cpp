/*
 * Predicts each byte from the bytes before it and turns the prediction into range coder intervals.
 * Encoding and decoding share one update path: once a symbol is found, its frequency is raised and
 * the model either follows the state's successor or lets update_model grow the context tree. When
 * memory runs out, restore_model restarts, prunes or freezes the tree. Both directions must change
 * the model in exactly the same steps, since a single differing frequency would make the decoder
 * misread the rest. start has to run before the first symbol.
 */
#include "ppmdi/model.h"

#include <cstring>
#include <utility>

#include "basic/exception.h"
#include "range/decoder.h"
#include "range/encoder.h"

namespace ppmdi {

namespace {

// In a context with several symbols a frequency grows by up to 4 at a time and is halved once it
// passes 124. The peak, 128 plus the 4 that rescale adds, still fits its 8 bits.
constexpr unsigned max_freq = 124;
constexpr unsigned int_bits = 7;
constexpr unsigned period_bits = see2_context::period_bits;
constexpr unsigned bin_total_bits = int_bits + period_bits;
constexpr unsigned bin_scale = 1u << bin_total_bits;
constexpr unsigned unit_size = suballocator::unit_size;

enum restoration : unsigned { restart = 0, cut_off_contexts = 1, freeze = 2 };

// Indexed by the top bits of a binary estimate after an escape. A low estimate means the escape
// was expected, and gives a larger escape share to single-symbol contexts that update_model later
// expands.
constexpr std::uint8_t exp_escape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
constexpr std::uint16_t init_bin_esc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

// Adds only a quarter of the divisor before dividing, so the result rounds up just when the
// remainder is three quarters or more. A binary try takes this amount off the estimate; a hit also
// adds 1 << int_bits.
unsigned bin_mean(unsigned probability)
{
    return (probability + (1u << (period_bits - 2))) >> period_bits;
}

// Context flags serve directly as an offset into the estimate tables, so their bits must not
// overlap the other index parts. 0x08 records a symbol of 0x40 or above in the context, 0x10 the
// same for the symbol leading to it, and 0x04 a past rescale.
std::uint8_t high_symbol_flag(unsigned symbol)
{
    return symbol >= 0x40 ? 0x08 : 0;
}

// Symbols already seen in a context that escaped are masked in its suffixes.
struct symbol_mask {
    unsigned char masked[256];
    void clear() { std::memset(masked, 0, sizeof masked); }
};

}  // namespace

model::model(suballocator& memory) : _memory(memory)
{
    // The entries are even, which leaves bit 0 of the bin_summ column for _prev_success. A
    // num_stats of 0 gives 0, 1 gives 2, 2 to 10 give 4, and 11 or more give 6.
    _ns2bsindx[0] = 0 << 1;
    _ns2bsindx[1] = 1 << 1;
    std::memset(_ns2bsindx + 2, 2 << 1, 9);
    std::memset(_ns2bsindx + 11, 3 << 1, 256 - 11);
    unsigned i = 0;
    for (; i < 5; ++i) _ns2indx[i] = static_cast<std::uint8_t>(i);
    // From 5 on, runs of equal values grow by one: 5 maps to 5, 6 and 7 map to 6, 8 to 10 map to
    // 7. k counts what is left of the current run.
    for (unsigned m = i, k = 1; i < 260; ++i) {
        _ns2indx[i] = static_cast<std::uint8_t>(m);
        if (--k == 0) k = (++m) - 4;
    }
}

// restart_model reads both settings, so they are stored first. The method has to be set again for
// a new stream because restore_model raises it past freeze when a model freezes.
void model::start(unsigned order, unsigned restoration)
{
    _max_order = order;
    _restore_method = restoration;
    restart_model();
    _dummy_see.shift = period_bits;
    _dummy_see.summ = 0;
    _dummy_see.count = 64;
}

// Leaves one root context with all 256 symbols at frequency 1. num_stats holds the number of
// symbols less one, so 255 means 256, and 0 means a binary context that keeps its single state
// inside itself. The total of 257 leaves 1 for the escape, which at the root stands for the end
// mark.
void model::restart_model()
{
    _memory.restart();
    _order_fall = _max_order;
    // Order 8 gives -9, order 12 and above -13. While the count is negative its sign selects the
    // upper half of the bin_summ columns, so that many good predictions are needed to reach the
    // lower half.
    _run_length = _init_rl = -static_cast<std::int32_t>(_max_order < 12 ? _max_order : 12) - 1;
    _prev_success = 0;

    _min_context = _max_context = static_cast<ppm_context*>(_memory.alloc_context());
    _min_context->suffix = 0;
    _min_context->num_stats = 255;
    _min_context->flags = 0;
    _min_context->summ_freq = 256 + 1;
    _found_state = reinterpret_cast<ppm_state*>(_memory.lo_unit);
    // Two states fit one unit, so 256 states take 128 units.
    _memory.lo_unit += 256 / 2 * unit_size;
    _min_context->stats = ref(_found_state);
    for (unsigned i = 0; i < 256; ++i) {
        ppm_state* s = &_found_state[i];
        s->symbol = static_cast<std::uint8_t>(i);
        s->freq = 1;
        s->set_successor(0);
    }
    for (unsigned i = 0; i < 25; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            std::uint16_t value = static_cast<std::uint16_t>(bin_scale - init_bin_esc[k] / (i + 2));
            for (unsigned m = 0; m < 64; m += 8) _bin_summ[i][k + m] = value;
        }
    for (unsigned i = 0; i < 24; ++i)
        for (unsigned k = 0; k < 32; ++k) {
            see2_context& see = _see[i][k];
            see.shift = period_bits - 4;
            see.summ = static_cast<std::uint16_t>((2 * i + 5) << see.shift);
            see.count = 7;
        }
}

// Fits the state array to num_stats and rebuilds the total and flags. With scale 1 the frequencies
// are halved rounding up, 5 to 3 and 1 to 1, so none reaches 0; the escape share, which is the
// total less all frequencies, is halved likewise. old_units must be the size the array really has,
// as num_stats may already be lower.
void model::refresh(ppm_context* c, unsigned old_units, unsigned scale)
{
    unsigned i = c->num_stats;
    ppm_state* s = static_cast<ppm_state*>(_memory.shrink_units(stats(c), old_units, (i + 2) >> 1));
    c->stats = ref(s);
    // A total of 32768 or more forces halving even when the caller asked for none, because
    // summ_freq has 16 bits.
    scale |= c->summ_freq >= (1u << 15);
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + high_symbol_flag(s->symbol);
    unsigned esc_freq = c->summ_freq - s->freq;
    unsigned sum_freq = (s->freq = static_cast<std::uint8_t>((s->freq + scale) >> scale));
    do {
        esc_freq -= (++s)->freq;
        sum_freq += (s->freq = static_cast<std::uint8_t>((s->freq + scale) >> scale));
        flags |= high_symbol_flag(s->symbol);
    } while (--i);
    c->summ_freq = static_cast<std::uint16_t>(sum_freq + ((esc_freq + scale) >> scale));
    c->flags = static_cast<std::uint8_t>(flags);
}

// Prunes the tree below c, depth first, and returns what the parent must store as successor: c
// itself, or 0 if c was freed. order is the depth, 0 at the root. States whose successor is not a
// context are dropped, and links beyond the top order are cut.
std::uint32_t model::cut_off(ppm_context* c, unsigned order)
{
    if (c->num_stats == 0) {
        ppm_state* s = c->one_state();
        if (is_context(s->successor())) {
            if (order < _max_order)
                s->set_successor(cut_off(context(s->successor()), order + 1));
            else
                s->set_successor(0);
            // A binary context that has just lost its successor context survives up to order 9; a
            // deeper one is freed.
            if (s->successor() || order <= 9) return ref(c);
        }
        _memory.special_free_unit(c);
        return 0;
    }

    unsigned units = (static_cast<unsigned>(c->num_stats) + 2) >> 1;
    c->stats = ref(_memory.move_units_up(stats(c), units));
    int i = c->num_stats;
    // Dead states are swapped to the end while i tracks the last live one. Going from the back
    // means the state swapped in was already handled: for A, B, C with B dead, C is visited first,
    // then B trades places with it and i becomes 1.
    for (int k = c->num_stats; k >= 0; --k) {
        ppm_state* s = stats(c) + k;
        if (!is_context(s->successor())) {
            ppm_state* last = stats(c) + (i--);
            s->set_successor(0);
            std::swap(*s, *last);
        } else if (order < _max_order) {
            s->set_successor(cut_off(context(s->successor()), order + 1));
        } else {
            s->set_successor(0);
        }
    }

    // The root, order 0, keeps all its states, so any byte can still be coded after pruning.
    // Elsewhere i is -1 if no state survived, 0 if the context becomes binary.
    if (i != c->num_stats && order) {
        c->num_stats = static_cast<std::uint8_t>(i);
        ppm_state* s = stats(c);
        if (i < 0) {
            _memory.free_units(s, units);
            _memory.special_free_unit(c);
            return 0;
        }
        if (i == 0) {
            c->flags = static_cast<std::uint8_t>((c->flags & 0x10) + high_symbol_flag(s->symbol));
            *c->one_state() = *s;
            _memory.free_units(s, units);
            // Brings the frequency into the range used by binary contexts: 124 becomes 135 >> 3 =
            // 16 and 1 stays 1. It must not be 0, since bin_summ subtracts 1 from it to find a
            // row.
            c->one_state()->freq = static_cast<std::uint8_t>((c->one_state()->freq + 11u) >> 3);
        } else {
            refresh(c, units, c->summ_freq > 16 * static_cast<unsigned>(i));
        }
    }
    return ref(c);
}

// Clears successors that are not contexts, so the tree to be frozen has no links into the text,
// and frees binary contexts that lead nowhere and whose suffix is binary or gone. Contexts with
// several symbols stay. As in cut_off, the parent stores the returned reference, 0 after a free.
std::uint32_t model::remove_bin_contexts(ppm_context* c, unsigned order)
{
    if (c->num_stats == 0) {
        ppm_state* s = c->one_state();
        if (is_context(s->successor()) && order < _max_order)
            s->set_successor(remove_bin_contexts(context(s->successor()), order + 1));
        else
            s->set_successor(0);
        // A suffix may be gone already, since several longer contexts can share it;
        // a freed unit reads 0xFF where the flags were.
        if (!s->successor() && (!suffix(c)->num_stats || suffix(c)->flags == 0xFF)) {
            _memory.free_units(c, 1);
            return 0;
        }
        return ref(c);
    }
    for (int k = c->num_stats; k >= 0; --k) {
        ppm_state* s = stats(c) + k;
        if (is_context(s->successor()) && order < _max_order)
            s->set_successor(remove_bin_contexts(context(s->successor()), order + 1));
        else
            s->set_successor(0);
    }
    return ref(c);
}

// Cleans up after an update_model that ran out of memory, then makes room by the chosen method.
// Contexts from _max_context up to c1 already have the new symbol, those from c1 to _min_context
// do not. Only _max_context is set for sure afterwards, so the callers of update_model copy it to
// _min_context.
void model::restore_model(ppm_context* c1, ppm_context* f_successor)
{
    _memory.reset_text(0);
    ppm_context* c = _max_context;
    // The contexts that just took the new symbol give it back.
    for (; c != c1; c = suffix(c)) {
        if (--(c->num_stats) == 0) {
            ppm_state* s = stats(c);
            c->flags = static_cast<std::uint8_t>((c->flags & 0x10) + high_symbol_flag(s->symbol));
            *c->one_state() = *s;
            _memory.special_free_unit(s);
            c->one_state()->freq = static_cast<std::uint8_t>((c->one_state()->freq + 11u) >> 3);
        } else {
            // num_stats is already one lower, so the old size is worked out from one state more:
            // going from 4 states to 3 makes it 2, and (2 + 3) >> 1 gives the 2 units the 4 states
            // used.
            refresh(c, (c->num_stats + 3) >> 1, 0);
        }
    }
    for (; c != _min_context; c = suffix(c)) {
        if (!c->num_stats) {
            c->one_state()->freq = static_cast<std::uint8_t>(c->one_state()->freq - (c->one_state()->freq >> 1));
        } else if ((c->summ_freq += 4) > 128 + 4 * c->num_stats) {
            refresh(c, (c->num_stats + 2) >> 1, 1);
        }
    }

    if (_restore_method > freeze) {
        // A frozen model grows no more; it only moves on.
        _max_context = f_successor;
        _memory.glue_count += !(_memory.free_count(1) & 1);
    } else if (_restore_method == freeze) {
        while (_max_context->suffix) _max_context = suffix(_max_context);
        remove_bin_contexts(_max_context, 0);
        ++_restore_method;
        _memory.glue_count = 0;
        _order_fall = _max_order;
    } else if (_restore_method == restart || _memory.used_memory() < (_memory.size() >> 1)) {
        restart_model();
    } else {
        while (_max_context->suffix) _max_context = suffix(_max_context);
        // One pass may free too little, so pruning repeats until at most three quarters of the
        // memory is in use. Links cleared by one pass let the next drop the states that held them.
        do {
            cut_off(_max_context, 0);
            _memory.expand_text_area();
        } while (_memory.used_memory() > 3 * (_memory.size() >> 2));
        _memory.glue_count = 0;
        _order_fall = _max_order;
    }
}

// Turns a successor that is still a text position into real contexts. It walks the suffixes from c
// and collects in ps the states with that same position, until one leads elsewhere or the root is
// reached, then builds a chain of binary contexts on top. s1, if given, is the symbol's state in
// the first suffix. With skip the found state is left for the caller to link. Returns the longest
// context, or null when memory runs out.
ppm_context* model::create_successors(bool skip, ppm_state* s1, ppm_context* c)
{
    const std::uint32_t up_branch = _found_state->successor();
    // One state per order below the top one, and the found state.
    ppm_state* ps[max_order + 2];
    unsigned count = 0;
    if (!skip) ps[count++] = _found_state;

    while (c->suffix) {
        c = suffix(c);
        ppm_state* s;
        if (s1) {
            s = s1;
            s1 = nullptr;
        } else if (c->num_stats != 0) {
            for (s = stats(c); s->symbol != _found_state->symbol; ++s) {
            }
            if (s->freq < max_freq - 9) {
                ++s->freq;
                ++c->summ_freq;
            }
        } else {
            s = c->one_state();
            s->freq = static_cast<std::uint8_t>(s->freq + (!suffix(c)->num_stats & (s->freq < 24)));
        }
        const std::uint32_t successor = s->successor();
        if (successor != up_branch) {
            c = context(successor);
            if (count == 0) return c;
            break;
        }
        if (count >= sizeof ps / sizeof ps[0]) throw basic::algorithm_exception("PPMd model is inconsistent");
        ps[count++] = s;
    }
    if (count == 0) return c;

    // The text byte at up_branch is the one that followed last time. It becomes the only symbol of
    // the new contexts, with the next text position as its successor.
    ppm_state up_state;
    up_state.symbol = *_memory.ptr(up_branch);
    up_state.set_successor(up_branch + 1);
    const std::uint8_t flags = static_cast<std::uint8_t>(0x10 * (_found_state->symbol >= 0x40) + high_symbol_flag(up_state.symbol));

    if (c->num_stats == 0) {
        up_state.freq = c->one_state()->freq;
    } else {
        ppm_state* s = stats(c);
        while (s->symbol != up_state.symbol) ++s;
        // Derives a starting frequency from the shorter context. With a total of 20 and num_stats
        // 3, frequency 5 gives cf 4 and s0 13, so 1 + (20 > 13) = 2; frequency 11 gives cf 10 and
        // s0 7, so 1 + 21 / 7 = 4.
        const std::uint32_t cf = s->freq - 1u;
        const std::uint32_t s0 = c->summ_freq - c->num_stats - cf;
        up_state.freq = static_cast<std::uint8_t>(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
    }

    // States are taken from the back, shortest context first, because a new context needs its
    // suffix to exist already.
    do {
        auto* c1 = static_cast<ppm_context*>(_memory.alloc_context());
        if (!c1) return nullptr;
        c1->num_stats = 0;
        c1->flags = flags;
        *c1->one_state() = up_state;
        c1->suffix = ref(c);
        ps[--count]->set_successor(ref(c1));
        c = c1;
    } while (count != 0);
    return c;
}

// Handles a found state without a successor. That state and the same symbol's states in shorter
// contexts get the current text position, where the next byte will go, until one with a successor
// or the root turns up; _order_fall counts the steps. Returns the context to go on from, or null
// if it could not be created.
ppm_context* model::reduce_order(ppm_state* s1, ppm_context* c)
{
    ppm_state* s = nullptr;
    ppm_context* const c1 = c;
    const std::uint32_t up_branch = ref(_memory.text);
    ppm_state* ps[max_order + 2];
    unsigned count = 0;
    ps[count++] = _found_state;
    _found_state->set_successor(up_branch);
    ++_order_fall;

    for (;;) {
        if (s1) {
            c = suffix(c);
            s = s1;
            s1 = nullptr;
        } else {
            if (!c->suffix) {
                if (_restore_method > freeze) {
                    do {
                        ps[--count]->set_successor(ref(c));
                    } while (count);
                    _memory.reset_text(1);
                    _order_fall = 1;
                }
                return c;
            }
            c = suffix(c);
            if (c->num_stats) {
                s = stats(c);
                while (s->symbol != _found_state->symbol) ++s;
                if (s->freq < max_freq - 9) {
                    s->freq += 2;
                    c->summ_freq += 2;
                }
            } else {
                s = c->one_state();
                s->freq = static_cast<std::uint8_t>(s->freq + (s->freq < 32));
            }
        }
        if (s->successor()) break;
        // Only a frozen model needs the chain back; the others may make it longer than the order.
        if (_restore_method > freeze) {
            if (count >= sizeof ps / sizeof ps[0]) throw basic::algorithm_exception("PPMd model is inconsistent");
            ps[count++] = s;
        }
        s->set_successor(up_branch);
        ++_order_fall;
    }

    if (_restore_method > freeze) {
        // A frozen model does not keep its text, so the collected states are pointed at a real
        // context in place of the text position.
        c = context(s->successor());
        do {
            ps[--count]->set_successor(ref(c));
        } while (count);
        _memory.reset_text(1);
        _order_fall = 1;
        return c;
    }
    // The text lies below the units, so a successor up to up_branch is a text position and needs
    // contexts built. create_successors takes the symbol and position from _found_state, which is
    // therefore switched to s for the call and put back.
    if (s->successor() <= up_branch) {
        ppm_state* const found = _found_state;
        _found_state = s;
        ppm_context* successor = create_successors(false, nullptr, c);
        s->set_successor(successor ? ref(successor) : 0);
        _found_state = found;
    }
    if (_order_fall == 1 && c1 == _max_context) {
        _found_state->set_successor(s->successor());
        --_memory.text;
    }
    return s->successor() ? context(s->successor()) : nullptr;
}

// Runs once the symbol's frequency has been raised. It strengthens the symbol in the next shorter
// context, settles which context comes next, and adds the symbol to the contexts from _max_context
// down to _min_context that did not have it. An allocation failure on the way ends in
// restore_model.
void model::update_model()
{
    std::uint32_t f_successor = _found_state->successor();
    const unsigned f_freq = _found_state->freq;
    const std::uint8_t f_symbol = _found_state->symbol;
    ppm_state* s = nullptr;

    if (f_freq < max_freq / 4 && _min_context->suffix != 0) {
        ppm_context* c = suffix(_min_context);
        if (c->num_stats == 0) {
            s = c->one_state();
            if (s->freq < 32) ++s->freq;
        } else {
            s = stats(c);
            if (s->symbol != f_symbol) {
                // The scan has no bound: it relies on a suffix containing the symbols of its
                // longer contexts. Code that drops states has to keep this true.
                do {
                    ++s;
                } while (s->symbol != f_symbol);
                if (s[0].freq >= s[-1].freq) {
                    std::swap(s[0], s[-1]);
                    --s;
                }
            }
            if (s->freq < max_freq - 9) {
                s->freq += 2;
                c->summ_freq += 2;
            }
        }
    }

    ppm_context* c = _max_context;
    // At full order the longest context itself held the symbol, so no context has to learn it;
    // just the text position is replaced by contexts.
    if (_order_fall == 0 && f_successor) {
        ppm_context* cs = create_successors(true, s, _min_context);
        if (!cs) {
            _found_state->set_successor(0);
            restore_model(c, context(f_successor));
        } else {
            _found_state->set_successor(ref(cs));
            _max_context = cs;
        }
        return;
    }

    *_memory.text++ = f_symbol;
    std::uint32_t successor = ref(_memory.text);
    if (_memory.text >= _memory.units_start) {
        restore_model(c, context(f_successor));
        return;
    }

    if (!f_successor) {
        ppm_context* cs = reduce_order(s, _min_context);
        if (!cs) {
            restore_model(c, nullptr);
            return;
        }
        f_successor = ref(cs);
    } else if (!is_context(f_successor)) {
        ppm_context* cs = create_successors(false, s, _min_context);
        if (!cs) {
            restore_model(c, nullptr);
            return;
        }
        f_successor = ref(cs);
    }

    // At 0 the next context has full order, so the added states can point straight to it and need
    // no text position.
    if (--_order_fall == 0) {
        successor = f_successor;
        _memory.text -= (_max_context != _min_context);
    } else if (_restore_method > freeze) {
        successor = f_successor;
        _memory.reset_text(0);
        _order_fall = 0;
    }

    const unsigned ns = _min_context->num_stats;
    const unsigned s0 = _min_context->summ_freq - ns - f_freq;
    const std::uint8_t flag = high_symbol_flag(f_symbol);

    for (; c != _min_context; c = suffix(c)) {
        const unsigned ns1 = c->num_stats;
        if (ns1 != 0) {
            if ((ns1 & 1) != 0) {
                // The states fill their units: grow by one unit.
                const unsigned old_units = (ns1 + 1) >> 1;
                const unsigned i = _memory.units_to_index(old_units);
                // If both sizes share an index, the block already has room for another unit and
                // the array stays where it is.
                if (i != _memory.units_to_index(old_units + 1)) {
                    void* grown = _memory.alloc_units(i + 1);
                    if (!grown) {
                        restore_model(c, context(f_successor));
                        return;
                    }
                    void* old = stats(c);
                    std::memcpy(grown, old, old_units * unit_size);
                    _memory.insert_node(old, i);
                    c->stats = ref(grown);
                }
            }
            c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + (3 * ns1 + 1 < ns));
        } else {
            auto* s2 = static_cast<ppm_state*>(_memory.alloc_units(0));
            if (!s2) {
                restore_model(c, context(f_successor));
                return;
            }
            *s2 = *c->one_state();
            c->stats = ref(s2);
            // A second symbol joins a binary context, so its first frequency is converted: 20
            // becomes 40, while 30 and above become 120.
            if (s2->freq < max_freq / 4 - 1)
                s2->freq = static_cast<std::uint8_t>(s2->freq << 1);
            else
                s2->freq = max_freq - 4;
            c->summ_freq = static_cast<std::uint16_t>(s2->freq + _init_esc + (ns > 2));
        }
        // Sets the new symbol's frequency by how strong it is in _min_context. With s0 11, f_freq
        // 6 and a total of 10, cf is 192 and sf 21; 192 is not below 126 but above 189, so the
        // frequency is 5 and the total 15. Weak symbols get 1 to 3 while the total grows by 4,
        // which leaves more for the escape.
        std::uint32_t cf = 2 * f_freq * (c->summ_freq + 6u);
        const std::uint32_t sf = s0 + c->summ_freq;
        if (cf < 6 * sf) {
            cf = 1 + (cf > sf) + (cf >= 4 * sf);
            c->summ_freq += 4;
        } else {
            cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
            c->summ_freq = static_cast<std::uint16_t>(c->summ_freq + cf);
        }
        ppm_state* added = stats(c) + ns1 + 1;
        added->set_successor(successor);
        added->symbol = f_symbol;
        added->freq = static_cast<std::uint8_t>(cf);
        c->flags |= flag;
        c->num_stats = static_cast<std::uint8_t>(ns1 + 1);
    }
    _max_context = _min_context = context(f_successor);
}

// Halves the frequencies in _min_context and sorts the states by them. The array may shrink or be
// freed, so afterwards only _found_state gives the symbol's place, not an older pointer.
void model::rescale()
{
    ppm_state* const first = stats(_min_context);
    ppm_state* s = _found_state;
    // The found state moves to the front.
    if (s != first) {
        ppm_state found = *s;
        do {
            s[0] = s[-1];
        } while (--s != first);
        *s = found;
    }
    const unsigned old_num_stats = _min_context->num_stats;
    unsigned esc_freq = _min_context->summ_freq - s->freq;
    s->freq += 4;
    // With 1 the halving rounds up and keeps all symbols. With 0, at full order in a model not
    // frozen, a frequency of 1 becomes 0 and its state is removed below.
    const unsigned adder = (_order_fall != 0 || _restore_method > freeze);
    s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
    unsigned sum_freq = s->freq;

    unsigned i = old_num_stats;
    do {
        esc_freq -= (++s)->freq;
        s->freq = static_cast<std::uint8_t>((s->freq + adder) >> 1);
        sum_freq += s->freq;
        if (s[0].freq > s[-1].freq) {
            ppm_state* s1 = s;
            ppm_state moving = *s1;
            do {
                s1[0] = s1[-1];
            } while (--s1 != first && moving.freq > s1[-1].freq);
            *s1 = moving;
        }
    } while (--i);

    // After sorting, zeros are at the end, and i, now 0, counts them. Adding that count to
    // esc_freq passes their weight to the escape and keeps the division below from dividing by
    // zero.
    if (s->freq == 0) {
        do {
            ++i;
        } while ((--s)->freq == 0);
        esc_freq += i;
        _min_context->num_stats = static_cast<std::uint8_t>(_min_context->num_stats - i);
        if (_min_context->num_stats == 0) {
            ppm_state only = *first;
            only.freq = static_cast<std::uint8_t>((2 * only.freq + esc_freq - 1) / esc_freq);
            if (only.freq > max_freq / 3) only.freq = max_freq / 3;
            _memory.free_units(first, (old_num_stats + 2) >> 1);
            _min_context->flags = static_cast<std::uint8_t>((_min_context->flags & 0x10) + high_symbol_flag(only.symbol));
            *(_found_state = _min_context->one_state()) = only;
            return;
        }
        const unsigned n0 = (old_num_stats + 2) >> 1;
        const unsigned n1 = (_min_context->num_stats + 2) >> 1;
        if (n0 != n1) _min_context->stats = ref(_memory.shrink_units(first, n0, n1));
    }
    // Half the escape share is kept, rounded up: 7 becomes 4.
    _min_context->summ_freq = static_cast<std::uint16_t>(sum_freq + esc_freq - (esc_freq >> 1));
    unsigned flags = (_min_context->flags & ~0x08u) | 0x04;
    ppm_state* t = stats(_min_context);
    flags |= high_symbol_flag(t->symbol);
    for (unsigned k = _min_context->num_stats; k; --k) flags |= high_symbol_flag((++t)->symbol);
    _min_context->flags = static_cast<std::uint8_t>(flags);
    _found_state = stats(_min_context);
}

// Without a fall in order, an existing successor context is simply entered and the tree stays as
// it is. Otherwise update_model chooses the next context and leaves it in _max_context.
void model::next_context()
{
    ppm_context* c = context(_found_state->successor());
    if (_order_fall == 0 && is_context(_found_state->successor())) {
        _min_context = _max_context = c;
    } else {
        update_model();
        _min_context = _max_context;
    }
}

// For a symbol that is not first in its context, so s[-1] exists. It moves up by one place at
// most. Without a swap its frequency is no higher than its neighbour's, so only the swapped case
// needs the limit check.
void model::update1()
{
    ppm_state* s = _found_state;
    s->freq += 4;
    _min_context->summ_freq += 4;
    if (s[0].freq > s[-1].freq) {
        std::swap(s[0], s[-1]);
        _found_state = --s;
        if (s->freq > max_freq) rescale();
    }
    next_context();
}

void model::update1_0()
{
    // Compared before the frequency and total grow: 10 out of 20 counts as a success, 9 does not.
    _prev_success = (2u * _found_state->freq >= _min_context->summ_freq);
    _run_length += _prev_success;
    _min_context->summ_freq += 4;
    if ((_found_state->freq += 4) > max_freq) rescale();
    next_context();
}

void model::update_bin()
{
    // The cap of 196 keeps bin_summ inside its 25 rows: index 195 of _ns2indx holds 24, the last
    // one.
    _found_state->freq = static_cast<std::uint8_t>(_found_state->freq + (_found_state->freq < 196));
    _prev_success = 1;
    ++_run_length;
    next_context();
}

// Used after an escape. It goes straight to update_model, because the contexts that escaped still
// have to learn the symbol.
void model::update2()
{
    _min_context->summ_freq += 4;
    if ((_found_state->freq += 4) > max_freq) rescale();
    _run_length = _init_rl;
    update_model();
    _min_context = _max_context;
}

// The column adds up to at most 6 + 1 + 0x18 + 0x20 = 63. This needs flag 0x04 to be clear, which
// is why the places that make a context binary keep only 0x10 and set 0x08 afresh.
std::uint16_t* model::bin_summ()
{
    return &_bin_summ[_ns2indx[_min_context->one_state()->freq - 1]]
                     [_ns2bsindx[suffix(_min_context)->num_stats] + _prev_success + _min_context->flags +
                      ((_run_length >> 26) & 0x20)];
}

see2_context* model::make_esc_freq(unsigned num_masked, std::uint32_t& esc_freq)
{
    const unsigned num_stats = _min_context->num_stats;
    // The root holds all 256 symbols, so its escape weight is fixed at 1, and what callers add to
    // the dummy does not change that. For the others the row runs from 0 at num_stats 1 to 23 at
    // 254, and the column reaches at most 1 + 2 + 0x1C = 31.
    if (num_stats == 0xFF) {
        esc_freq = 1;
        return &_dummy_see;
    }
    see2_context* see = _see[_ns2indx[num_stats + 2] - 3] + (_min_context->summ_freq > 11 * (num_stats + 1)) +
                        2 * (2 * num_stats < suffix(_min_context)->num_stats + num_masked) + _min_context->flags;
    esc_freq = see->mean();
    return see;
}

// Codes a byte or the end mark, which matches no state and so escapes from context to context past
// the root. Intervals are coded before the update, because the decoder has only the old
// frequencies when it reads them.
void model::encode_symbol(range::encoder& coder, int symbol)
{
    symbol_mask mask;
    if (_min_context->num_stats != 0) {
        ppm_state* s = stats(_min_context);
        if (s->symbol == symbol) {
            coder.encode(0, s->freq, _min_context->summ_freq);
            _found_state = s;
            update1_0();
            return;
        }
        _prev_success = 0;
        std::uint32_t sum = s->freq;
        unsigned i = _min_context->num_stats;
        do {
            if ((++s)->symbol == symbol) {
                coder.encode(sum, sum + s->freq, _min_context->summ_freq);
                _found_state = s;
                update1();
                return;
            }
            sum += s->freq;
        } while (--i);
        coder.encode(sum, _min_context->summ_freq, _min_context->summ_freq);
        mask.clear();
        mask.masked[s->symbol] = 1;
        i = _min_context->num_stats;
        do {
            mask.masked[(--s)->symbol] = 1;
        } while (--i);
    } else {
        std::uint16_t* probability = bin_summ();
        ppm_state* s = _min_context->one_state();
        if (s->symbol == symbol) {
            coder.shift_encode(0, *probability, bin_total_bits);
            *probability = static_cast<std::uint16_t>(*probability + (1u << int_bits) - bin_mean(*probability));
            _found_state = s;
            update_bin();
            return;
        }
        coder.shift_encode(*probability, bin_scale, bin_total_bits);
        *probability = static_cast<std::uint16_t>(*probability - bin_mean(*probability));
        _init_esc = exp_escape[*probability >> 10];
        mask.clear();
        mask.masked[s->symbol] = 1;
        _prev_success = 0;
    }
    for (;;) {
        // A suffix with as many symbols as the context just left has the same ones, all masked, so
        // nothing is coded there. decode_symbol skips it by the same rule.
        const unsigned num_masked = _min_context->num_stats;
        do {
            ++_order_fall;
            if (!_min_context->suffix) return;  // the end mark: escaped past the root
            _min_context = suffix(_min_context);
        } while (_min_context->num_stats == num_masked);

        std::uint32_t esc_freq;
        see2_context* see = make_esc_freq(num_masked, esc_freq);
        ppm_state* s = stats(_min_context);
        std::uint32_t sum = 0;
        unsigned i = _min_context->num_stats + 1;
        do {
            const unsigned current = s->symbol;
            if (!mask.masked[current]) {
                if (static_cast<int>(current) == symbol) {
                    // The coder needs the total of all unmasked symbols, so the scan goes on after
                    // the match. For frequencies 3, 5 and 2 with escape 4, the second symbol is
                    // coded as 3 to 8 of 14.
                    const std::uint32_t low = sum;
                    ppm_state* found = s;
                    do {
                        if (!mask.masked[s->symbol]) sum += s->freq;
                        ++s;
                    } while (--i);
                    coder.encode(low, low + found->freq, sum + esc_freq);
                    see->update();
                    _found_state = found;
                    update2();
                    return;
                }
                sum += s->freq;
                mask.masked[current] = 1;
            }
            ++s;
        } while (--i);
        coder.encode(sum, sum + esc_freq, sum + esc_freq);
        // Adding the whole total after an escape raises the estimate, making the next escape in a
        // similar context cheaper.
        see->summ = static_cast<std::uint16_t>(see->summ + sum + esc_freq);
    }
}

// Follows encode_symbol step for step and returns a byte, end_mark, or data_error when the code
// lies outside the total.
int model::decode_symbol(range::decoder& coder)
{
    symbol_mask mask;
    if (_min_context->num_stats != 0) {
        ppm_state* s = stats(_min_context);
        const std::uint32_t total = _min_context->summ_freq;
        const std::uint32_t count = coder.decode(total);
        std::uint32_t high = s->freq;
        if (count < high) {
            coder.update(0, high);
            _found_state = s;
            // The update can move the state or free its array, so the symbol is read first.
            const int symbol = s->symbol;
            update1_0();
            return symbol;
        }
        _prev_success = 0;
        unsigned i = _min_context->num_stats;
        do {
            if ((high += (++s)->freq) > count) {
                coder.update(high - s->freq, high);
                _found_state = s;
                const int symbol = s->symbol;
                update1();
                return symbol;
            }
        } while (--i);
        // high now covers all states. A count from there up to the total is an escape; one beyond
        // it belongs to no interval.
        if (count >= total) return data_error;
        coder.update(high, total);
        mask.clear();
        mask.masked[s->symbol] = 1;
        i = _min_context->num_stats;
        do {
            mask.masked[(--s)->symbol] = 1;
        } while (--i);
    } else {
        std::uint16_t* probability = bin_summ();
        if (coder.decode(bin_scale) < *probability) {
            coder.update(0, *probability);
            *probability = static_cast<std::uint16_t>(*probability + (1u << int_bits) - bin_mean(*probability));
            _found_state = _min_context->one_state();
            const int symbol = _found_state->symbol;
            update_bin();
            return symbol;
        }
        coder.update(*probability, bin_scale);
        *probability = static_cast<std::uint16_t>(*probability - bin_mean(*probability));
        _init_esc = exp_escape[*probability >> 10];
        mask.clear();
        mask.masked[_min_context->one_state()->symbol] = 1;
        _prev_success = 0;
    }
    for (;;) {
        const unsigned num_masked = _min_context->num_stats;
        do {
            ++_order_fall;
            if (!_min_context->suffix) return end_mark;
            _min_context = suffix(_min_context);
        } while (_min_context->num_stats == num_masked);

        // The coder wants the total before it gives a count, so the unmasked states are gathered
        // first and searched afterwards.
        ppm_state* candidates[256];
        unsigned n = 0;
        std::uint32_t high = 0;
        ppm_state* s = stats(_min_context);
        for (unsigned i = _min_context->num_stats + 1; i; --i, ++s) {
            if (mask.masked[s->symbol]) continue;
            high += s->freq;
            candidates[n++] = s;
        }
        std::uint32_t total;
        see2_context* see = make_esc_freq(num_masked, total);
        total += high;
        const std::uint32_t count = coder.decode(total);
        if (count < high) {
            std::uint32_t cumulative = 0;
            // With frequencies 3, 5 and 2, a count of 6 passes 3 and stops at 8, giving the second
            // symbol and the interval 3 to 8. As count is below high, the search ends inside the
            // list.
            ppm_state** pick = candidates;
            while ((cumulative += (*pick)->freq) <= count) ++pick;
            s = *pick;
            coder.update(cumulative - s->freq, cumulative);
            see->update();
            _found_state = s;
            const int symbol = s->symbol;
            update2();
            return symbol;
        }
        if (count >= total) return data_error;
        coder.update(high, total);
        see->summ = static_cast<std::uint16_t>(see->summ + total);
        while (n) mask.masked[candidates[--n]->symbol] = 1;
    }
}

}  // namespace ppmdi
