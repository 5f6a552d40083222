#pragma once

// The editor's palette, its one font rule and the look-and-feel of what JUCE draws for it
// (popup menus, text editors, alert windows, text buttons).

#include "editor/JuceCompat.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace bxui
{
namespace colours
{
inline const juce::Colour panel { 0xff1f2125 };
inline const juce::Colour text { 0xffeceef0 };
inline const juce::Colour textDim { 0xff8f959d };
inline const juce::Colour control { 0xff2b2e33 };
inline const juce::Colour outline { 0xff34373c };
inline const juce::Colour red { 0xffe5332a };
inline const juce::Colour amber { 0xffffa04d };
inline const juce::Colour accent { 0xffff6a13 };
inline const juce::Colour white { 0xffffffff };
inline const juce::Colour black { 0xff000000 };
inline const juce::Colour lock { 0xffffd24a };

// Shared outside the palette: recessed fields, and fine light lines.
inline const juce::Colour field { 0xff0b0c0d };
inline const juce::Colour fineLine { 0x30ffffff };
} // namespace colours

// Every text of the editor: the default typeface at a pixel height, bold or plain.
inline juce::FontOptions fontOptions (float height, bool bold)
{
    return juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain);
}
inline juce::Font font (float height, bool bold) { return juce::Font (fontOptions (height, bold)); }

// The root installs one on itself (never as JUCE's default: that would restyle every other
// plug-in in the host process). Menus do not inherit it from their target, so each menu is
// given it through showMenu.
class PopupLook : public juce::LookAndFeel_V4
{
public:
    PopupLook();
    juce::Font getPopupMenuFont() override;
};

// The PopupLook the component draws with (its own or an ancestor's), or null off the faceplate.
PopupLook* popupLookOf (juce::Component& component);

// Wraps a menu result so that it reaches onResult only while target still exists.
std::function<void (int)> whileAlive (juce::Component& target, std::function<void (int)> onResult);

// Shows menu asynchronously at target in the faceplate's look. The result (0 when dismissed)
// reaches onResult only while target exists. Off the faceplate nothing is shown. With `at` (in
// target's coordinates, e.g. a click in a large view) the menu opens there instead of beside target.
void showMenu (juce::Component& target, juce::PopupMenu menu, std::function<void (int)> onResult, int maxColumns = 0,
               std::optional<juce::Point<int>> at = std::nullopt);
} // namespace bxui
