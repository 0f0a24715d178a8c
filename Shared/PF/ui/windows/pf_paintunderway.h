#pragma once
// Work that would let the event loop run must not start inside a paint: the
// window could paint again inside its own paint. While a PF_PaintUnderWay
// lives, a window or one of its OpenGL views paints. Main thread only.
class PF_PaintUnderWay {
public:
    PF_PaintUnderWay() { ++sPaints; }
    ~PF_PaintUnderWay() { --sPaints; }
    PF_PaintUnderWay(const PF_PaintUnderWay&) = delete;
    PF_PaintUnderWay& operator=(const PF_PaintUnderWay&) = delete;

    static bool Painting() { return sPaints > 0; }

private:
    static inline int sPaints = 0;
};
