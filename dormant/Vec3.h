#pragma once

#include <cmath>

// A point or direction in the room, metres; z is the height.
struct Vec3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    friend Vec3 operator+(Vec3 a, Vec3 b) noexcept { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) noexcept { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(double s, Vec3 a) noexcept { return {s * a.x, s * a.y, s * a.z}; }
    friend bool operator==(Vec3 a, Vec3 b) noexcept = default;
    double dot(Vec3 b) const noexcept { return x * b.x + y * b.y + z * b.z; }
    double length() const noexcept { return std::sqrt(dot(*this)); }
};
