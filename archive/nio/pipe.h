#pragma once
// A bounded ring buffer between one producer thread and one consumer thread.
// Each side wakes the other only at the full or empty boundary, or on
// finish() and abandon(), so data passes in bursts of up to capacity - 1 bytes.
// A reader that finds the ring empty hands its own buffer to the writer, which
// then copies straight into it and wakes the reader once the whole request is
// served: one hand-over per read however large, instead of one per ring-full.
#include <atomic>
#include <vector>

#include "nio/channel.h"
#include "sys/event.h"

namespace nio {

class pipe : public channel {
public:
    explicit pipe(std::size_t capacity);  // a power of two

    void begin() override;   // reopens a finished or abandoned pipe; only while no side uses it
    void end() override { finish(); }
    void finish() override;  // no more writes; reads drain, then come back short
    void abandon() override; // every further read or write throws
    void write(const char* bytes, std::size_t n) override;
    void write_char(char c) override { write(&c, 1); }
    std::size_t _read(char* buffer, std::size_t n) override;
    int _read_char() override;

private:
    // The state of the reader's request: posted by the reader, then either
    // withdrawn by it (back to none) or claimed by the writer, which fills it
    // and marks it served; finish() and abandon() end a claimed request early.
    enum request_state { no_request, posted, claimed, served };

    std::size_t contiguous_free(std::size_t r, std::size_t w) const;
    std::size_t receive_directly(char* buffer, std::size_t n);  // 0 when withdrawn
    void serve_request(const char*& bytes, std::size_t& n);
    bool move_ring_into_request();
    void end_claimed_request();

    std::vector<char> _buffer;
    std::size_t _mask;
    std::atomic<std::size_t> _read_index{0};
    std::atomic<std::size_t> _write_index{0};
    std::atomic<bool> _finished{false};
    std::atomic<bool> _abandoned{false};
    std::atomic<int> _request_state{no_request};
    char* _request = nullptr;  // the reader's memory; written only while claimed
    std::size_t _request_size = 0;
    std::size_t _request_filled = 0;
    sys::event _data;
    sys::event _space;
};

}  // namespace nio
