#pragma once

#include <QHashFunctions>

#include <optional>

// Hashing of the rc records: each record hashes a tag of its kind and then every field in order,
// absent values as a fixed marker, so that equal records hash equally.
namespace RecordHash {

template <typename T> size_t field(size_t seed, const T& value)
{
    return seed ^ (qHash(value, 0) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template <typename T> size_t field(size_t seed, const std::optional<T>& value)
{
    return value ? field(field(seed, 1), *value) : field(seed, 0);
}

template <typename... Fields> size_t combine(size_t seed, const char* kind, const Fields&... fields)
{
    size_t h = field(seed, QByteArrayView(kind));
    ((h = field(h, fields)), ...);
    return h;
}

} // namespace RecordHash
