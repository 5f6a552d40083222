#pragma once

// The few JUCE 8 interfaces the editor is written against, supplied here for JUCE 7. With JUCE 8
// this header adds nothing but textWidth.

#include <juce_graphics/juce_graphics.h>

#if JUCE_MAJOR_VERSION < 8
namespace juce
{
// A font description that converts to the Font it describes. An empty name is the default
// typeface (Font (height, style), which is DejaVu Sans here; a Font built with an empty name
// would pick another face).
class FontOptions
{
public:
    FontOptions() = default;
    explicit FontOptions (float fontHeight, int styleFlags = Font::plain) : height (fontHeight), flags (styleFlags) {}
    FontOptions (const String& typefaceName, float fontHeight, int styleFlags)
        : name (typefaceName), height (fontHeight), flags (styleFlags)
    {
    }

    [[nodiscard]] FontOptions withName (const String& typefaceName) const
    {
        auto copy = *this;
        copy.name = typefaceName;
        return copy;
    }
    [[nodiscard]] FontOptions withHeight (float fontHeight) const
    {
        auto copy = *this;
        copy.height = fontHeight;
        return copy;
    }
    // "Bold" or "Regular", as JUCE 8 names the styles.
    [[nodiscard]] FontOptions withStyle (const String& style) const
    {
        auto copy = *this;
        copy.flags = style.containsIgnoreCase ("bold") ? Font::bold : Font::plain;
        return copy;
    }

    const String& getName() const noexcept { return name; }
    float getHeight() const noexcept { return height; }
    int getStyleFlags() const noexcept { return flags; }

    operator Font() const { return name.isEmpty() ? Font (height, flags) : Font (name, height, flags); }

private:
    String name;
    float height = 14.0f;
    int flags = Font::plain;
};
} // namespace juce
#endif

namespace bxui
{
// Width of text set in font, in pixels.
inline float textWidth (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION < 8
    return font.getStringWidthFloat (text);
#else
    return juce::GlyphArrangement::getStringWidth (font, text);
#endif
}
} // namespace bxui
