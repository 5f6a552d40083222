// The bounds check of value-tree bytes from outside, and the reader behind it (see the header).

#include "processor/BoundedValueTree.h"

#include <cstdint>
#include <cstring>

namespace bx
{
namespace
{
// JUCE's var stream markers.
enum : uint8_t
{
    markerInt = 1,
    markerBoolTrue = 2,
    markerBoolFalse = 3,
    markerDouble = 4,
    markerString = 5,
    markerInt64 = 6,
    markerArray = 7,
    markerBinary = 8
};

class Checker
{
public:
    Checker (const uint8_t* bytes, size_t size) noexcept : p (bytes), left (size) {}

    bool tree (int depth) noexcept
    {
        if (depth > kMaxValueTreeDepth || ++nodes > kMaxValueTreeNodes)
            return false;

        // An empty type is how JUCE's reader marks a missing tree: inside a state it is damage.
        size_t typeLength = 0;
        if (! name (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;
        // Each property takes at least a one-letter name, its terminator and a size byte.
        if (! compressedInt (numProperties) || numProperties < 0 || (size_t) numProperties > left / 3)
            return false;
        properties += numProperties;
        if (properties > kMaxValueTreeProperties)
            return false;

        for (int i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;
            // JUCE skips the value of an unnamed property without reading it: the rest is garbage.
            if (! name (nameLength) || nameLength == 0 || ! value())
                return false;
        }

        int numChildren = 0;
        // Each child takes at least a one-letter type, its terminator and two counts.
        if (! compressedInt (numChildren) || numChildren < 0 || (size_t) numChildren > left / 4)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    bool skip (size_t count) noexcept
    {
        if (count > left)
            return false;
        p += count;
        left -= count;
        return true;
    }

    // Mirrors InputStream::readCompressedInt; a size byte above 4 is damage, not zero.
    bool compressedInt (int& result) noexcept
    {
        if (left < 1)
            return false;
        const uint8_t sizeByte = *p;
        skip (1);
        if (sizeByte == 0)
        {
            result = 0;
            return true;
        }
        const size_t numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || numBytes > left)
            return false;
        uint32_t value = 0;
        for (size_t i = 0; i < numBytes; ++i)
            value |= (uint32_t) p[i] << (8 * i);
        skip (numBytes);
        const auto magnitude = (int64_t) (int32_t) value;
        const int64_t signedValue = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        if (signedValue < INT32_MIN || signedValue > INT32_MAX)
            return false;
        result = (int) signedValue;
        return true;
    }

    // A zero-terminated string that ends inside the data.
    bool string (size_t& length) noexcept
    {
        const void* end = std::memchr (p, 0, left);
        if (end == nullptr)
            return false;
        length = (size_t) (static_cast<const uint8_t*> (end) - p);
        return skip (length + 1);
    }

    // A type or property name: JUCE pools names, and one that is not valid UTF-8 can alias a
    // real name in that pool, so such data is damage.
    bool name (size_t& length) noexcept
    {
        const auto* start = reinterpret_cast<const char*> (p);
        return string (length) && juce::CharPointer_UTF8::isValidString (start, (int) length);
    }

    // Mirrors var::readFromStream.
    bool value() noexcept
    {
        int numBytes = 0;
        if (! compressedInt (numBytes))
            return false;
        if (numBytes <= 0)
            return true;
        if (left < 1)
            return false;
        const uint8_t marker = *p;
        skip (1);
        switch (marker)
        {
            case markerInt: return skip (4);
            case markerInt64: return skip (8);
            case markerDouble: return skip (8);
            case markerBoolTrue:
            case markerBoolFalse: return true;
            case markerArray: return false;
            case markerString:
            case markerBinary:
            default: return skip ((size_t) numBytes - 1);
        }
    }

    const uint8_t* p;
    size_t left;
    int nodes = 0;
    int properties = 0;
};
} // namespace

bool isBoundedValueTree (const void* data, size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return false;
    Checker checker (static_cast<const uint8_t*> (data), size);
    return checker.tree (0);
}

juce::ValueTree readBoundedValueTree (const void* data, size_t size)
{
    if (! isBoundedValueTree (data, size))
        return {};
    return juce::ValueTree::readFromData (data, size);
}
} // namespace bx
