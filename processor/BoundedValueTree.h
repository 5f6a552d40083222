#pragma once

// A guard in front of juce::ValueTree::readFromData for state bytes from outside: JUCE's reader
// trusts every count and size it reads and reserves memory for them before it reads the items,
// so a few crafted bytes can make it allocate gigabytes or recurse until the stack runs out.

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>

namespace bx
{
// Limits far above anything the processor writes (a few hundred nodes, three levels deep).
constexpr int kMaxValueTreeDepth = 16;
constexpr int kMaxValueTreeNodes = 65536;
constexpr int kMaxValueTreeProperties = 65536;

// True when the bytes begin with one complete value tree in JUCE's binary form (the format of
// JUCE 7's ValueTree::writeToStream) whose counts and sizes all fit in the bytes that remain,
// within the limits above. Property values may be ints, bools, doubles, strings, binary blocks
// or void; arrays are refused (the processor never writes any). Bytes after the tree are allowed.
bool isBoundedValueTree (const void* data, size_t size) noexcept;

// The tree when the bytes pass isBoundedValueTree, else an invalid tree.
juce::ValueTree readBoundedValueTree (const void* data, size_t size);
} // namespace bx
