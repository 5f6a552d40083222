#pragma once

namespace bxui
{
// Polled by the root's tick: re-read the model, compare with what was drawn, repaint on change.
// No widget repaints on a timer of its own.
class Refreshable
{
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;
};
} // namespace bxui
