#pragma once
// Opens the data of one fork for reading; the format checks it on close().
#include <string>

#include "generic/element.h"
#include "nio/buffered_input.h"

namespace generic {

class decoder {
public:
    explicit decoder(nio::input& in) : _input(in, 65536) {}
    virtual ~decoder() = default;

    virtual void begin() { _input.begin(); }
    virtual void end() {}
    virtual nio::input* open(const data&) { return nullptr; }  // owned by the decoder
    virtual void close() {}
    void passphrase(const std::string& text) { _passphrase = text; }

protected:
    nio::buffered_input _input;
    std::string _passphrase;
};

}  // namespace generic
