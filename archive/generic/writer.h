#pragma once
// Runs a format's writer on a worker thread that alternates strictly with its
// user: the user adds elements and resumes the worker; the worker writes what
// it can and yields, asking for the fork whose bytes it wants next (or null).
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "basic/runnable.h"
#include "generic/element.h"
#include "nio/buffered_output.h"
#include "sys/event.h"
#include "sys/thread.h"

namespace generic {

struct compressor_spec {
    int method = -1;
    int parameter = -1;
    int level = -1;
};

struct cipher_settings {
    bool flag = false;
    std::string passphrase;
    std::vector<std::pair<int, int>> pairs;  // (method, key size)
};

struct ecc_coder_settings {
    std::int64_t first = -1;
    int second = -1;
};

struct attributes_settings {
    int kind = -1;
    std::string name = "generic";
};

struct block_settings {
    int first = -1;
    std::string text;
    int second = -1;
};

struct segment_settings {
    std::int64_t first = -1;
    std::int64_t second = 0;
    int third = 0;
};

// "method,key size,..." pairs; an odd count is refused.
cipher_settings cipher_spec(bool flag, const std::string& passphrase, const std::string& text);

class writer : public basic::runnable {
public:
    explicit writer(nio::output& out);
    ~writer() override;  // cancels and joins a worker still running

    // Settings the format reads. The writer only keeps them: what each means,
    // and whether it is used at all, is the format's to decide.
    void digest_spec(const std::vector<std::uint32_t>& digests) { _digests = digests; }
    void filter_spec(int filter) { _filter = filter; }
    void multi_compressor_spec(const compressor_spec& settings) { _compressor = settings; }
    void cipher_spec(const cipher_settings& settings) { _cipher = settings; }
    void ecc_coder_spec(const ecc_coder_settings& settings) { _ecc_coder = settings; }
    void text_coder_spec(int coder) { _text_coder = coder; }
    void attributes_spec(const attributes_settings& settings) { _attributes = settings; }
    void block_spec(const block_settings& settings) { _block = settings; }
    void index_spec(int index) { _index = index; }
    void segment_spec(const segment_settings& settings) { _segment = settings; }
    void test_mode(bool on) { _test_mode = on; }
    void self_mode(bool on) { _self_mode = on; }
    void read_only(bool on) { _read_only = on; }
    void redundant(bool on) { _redundant = on; }
    void rogue_mode(bool on) { _rogue_mode = on; }
    void archive_comment(const std::string& text) { _archive_comment = text; }
    void item_comment(const std::string& text) { _item_comment = text; }
    void receipt(const std::string& text) { _receipt = text; }

    // User side.
    void add(const element& e);
    void begin();
    fork* next();  // resume(), then the fork the worker asks for (null: none)
    void resume();
    void resume_and_return();
    void wait();
    void cancel() { _cancelled = true; }
    void end();  // lets the worker finish, joins it, raises its failure
    bool worker_ended() const { return _worker_ended; }

    void run() final;

protected:
    virtual void _run() = 0;  // the format's body
    void _wait_start();
    void _yield();
    void _request(fork* f) { _requested = f; }
    fork* find_fork(const std::string& name, std::uint32_t type);
    item* item_at(std::size_t index);  // null past the end; items added later are seen

    nio::output& _raw_output;
    nio::buffered_output _output;
    std::vector<std::uint32_t> _digests;
    int _filter = -1;
    compressor_spec _compressor;
    cipher_settings _cipher;
    ecc_coder_settings _ecc_coder;
    int _text_coder = -1;
    attributes_settings _attributes;
    block_settings _block;
    int _index = -1;
    segment_settings _segment;
    bool _test_mode = false;
    bool _self_mode = false;
    bool _read_only = false;
    bool _redundant = false;
    bool _rogue_mode = false;
    std::string _archive_comment;
    std::string _item_comment;
    std::string _receipt;
    std::atomic<bool> _cancelled{false};

    // Every format calls this in its own destructor: the worker runs the
    // format's code, which must not be torn down under it.
    void stop();

private:

    std::vector<std::unique_ptr<item>> _items;
    std::map<std::pair<std::string, std::uint32_t>, std::unique_ptr<fork>> _forks;
    fork* _requested = nullptr;
    sys::thread _thread;
    sys::event _resume;
    sys::event _yield_event;
    std::atomic<bool> _worker_ended{false};
    bool _started = false;
};

}  // namespace generic
