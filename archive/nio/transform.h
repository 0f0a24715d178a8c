#pragma once
// A whole-stream codec step: reads its source to the end and writes its sink.
#include "basic/runnable.h"
#include "nio/input.h"
#include "nio/output.h"

namespace nio {

class transform : public basic::runnable {
public:
    transform(input* source, output* sink) : _source(source), _sink(sink) {}

    void run() override;  // stops both streams on every exit
    void set_source(input& source) { _source = &source; }
    void set_sink(output& sink) { _sink = &sink; }

protected:
    virtual void _run() = 0;

    input* _source;
    output* _sink;
};

}  // namespace nio
