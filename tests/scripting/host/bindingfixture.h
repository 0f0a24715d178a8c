/*
 * Gives the binding tests C++ objects whose handling can be observed: each destruction adds to one
 * shared counter, and Set records which overload ran. Nothing here resets the counter, so a test
 * zeroes it first. Temporaries and members count too, so destroying a Holder adds two.
 */
#pragma once

#include <cmath>
#include <cstring>

// Small classes bound by bindingfixture.pkg, counting their destructions.
struct Counted {
    Counted() = default;
    Counted(const Counted&) = default;
    Counted& operator=(const Counted&) = default;
    virtual ~Counted() { ++gDestroyed; }
    static inline int gDestroyed = 0;
};

struct Point : Counted {
    Point(double px = 0, double py = 0) : x(px), y(py) {}
    void Set(double px, double py)
    {
        x = px;
        y = py;
        lastOverload = 0;
    }
    void Set(const Point& other)
    {
        x = other.x;
        y = other.y;
        lastOverload = 1;
    }
    double Length() const { return std::hypot(x, y); }
    Point operator+(const Point& other) const { return Point(x + other.x, y + other.y); }
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    double x, y;
    int lastOverload = -1;
};

struct Shape : Counted {
    int Corners() const { return 0; }
};

struct Circle : Shape {
    double Radius() const { return 2.5; }
};

// Owns a point member that scripts reach through a field.
struct Holder : Counted {
    Point center{1, 2};
    Point* Center() { return &center; }
    Holder Copy() const { return *this; }
};

// Rounds down, so the returned part is not negative: -3.25 gives a whole of -4 and returns 0.75.
// The pointer is written unchecked and must not be null.
inline double Split(double value, double* whole)
{
    *whole = std::floor(value);
    return value - *whole;
}

// The length of a text; -1 for none.
inline int Measure(const char* text)
{
    return text ? static_cast<int>(std::strlen(text)) : -1;
}
