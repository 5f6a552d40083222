// The clap.gui extension: the Gui methods and their function table (the class is in ClapGui.h).

#include "wrappers/clap/ClapGui.h"

#include "wrappers/clap/ClapAdapter.h"
#include "wrappers/clap/ClapSupport.h"

#include <cmath>
#include <cstring>

namespace bxclap
{
namespace
{
// The aspect ratio as the smallest whole numbers that give it (1400 : 820 is 70 : 41).
std::pair<uint32_t, uint32_t> wholeRatio (double ratio)
{
    // Heights are tried upwards, so the first match is already in lowest terms: for 1400 by 820
    // the width first comes out whole at height 41, giving 70.
    for (uint32_t height = 1; height <= 1000; ++height)
    {
        const double width = std::round (ratio * height);
        if (width >= 1.0 && std::abs (width / height - ratio) < 1.0e-9)
            return { (uint32_t) width, height };
    }
    // No exact pair up to 1000 was found, so the ratio is given to three decimals and not reduced:
    // 1.6180339887 becomes 1618 to 1000.
    return { (uint32_t) std::round (ratio * 1000.0), 1000 };
}

// The instance's Gui, reached on the main thread only; nothing leaves by an exception.
template <typename Result, typename Action>
Result guardedGui (const clap_plugin_t* p, Result failed, Action action)
{
    auto* adapter = Adapter::from (p);
    // The thread test comes before editorGui, so a call from another thread gets the failure value
    // without touching the Gui or the editor.
    auto* gui = adapter != nullptr && adapter->isMainThread() ? adapter->editorGui() : nullptr;
    if (gui == nullptr)
        return failed;
    return guarded (failed, [&] { return action (*gui); });
}
} // namespace

// Nothing is opened here. The editor exists only between create and destroy, so one Gui can open
// and close it many times. The processor is held by reference and must outlive this object.
Gui::Gui (juce::AudioProcessor& processorToShow, const clap_host_t* clapHost, const clap_host_gui_t* clapHostGui)
    : processor (processorToShow), host (clapHost), hostGui (clapHostGui)
{
}

// destroy does nothing when the host has already closed the editor, so both orders of closing
// work.
Gui::~Gui() { destroy(); }

bool Gui::isApiSupported (const char* api, bool isFloating)
{
    return api != nullptr && std::strcmp (api, clapabi::kWindowApiX11) == 0 && ! isFloating;
}

bool Gui::create (const char* api, bool isFloating)
{
    // A second create while an editor is open is refused; destroy has to come first.
    if (editor != nullptr || ! isApiSupported (api, isFloating) || ! processor.hasEditor())
        return false;
    // JUCE hands over a raw pointer that this object now owns. The processor still remembers it as
    // its active editor until destroy tells it otherwise.
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->setOpaque (true);
    // A scale set before the editor existed was only stored, so it takes effect here.
    if (scale != 1.0)
        editor->setScaleFactor ((float) scale);
    // The opening size is recorded before listening starts. It counts as agreed and is not sent to
    // the host as a resize request.
    agreedBounds = editor->getLocalBounds();
    editor->addComponentListener (this);
    return true;
}

void Gui::destroy()
{
    if (editor == nullptr)
        return;
    // The listener goes first, so nothing that happens during the teardown can turn into a resize
    // request.
    editor->removeComponentListener (this);
    editor->setVisible (false);
    editor->removeFromDesktop();
    // The processor must drop its active-editor pointer while the editor still exists; otherwise
    // the next createEditorIfNeeded would return a deleted object.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

bool Gui::setScale (double newScale)
{
    // NaN passes both range comparisons, hence the separate finite test. The lower limit also
    // keeps scale above zero, which toEditor needs because it divides by it.
    if (! std::isfinite (newScale) || newScale < 0.25 || newScale > 8.0)
        return false;
    scale = newScale;
    if (editor != nullptr)
        editor->setScaleFactor ((float) scale);
    return true;
}

bool Gui::getSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    // JUCE's component size leaves the scale factor out, so it is multiplied in here: an editor
    // 700 wide at scale 1.5 is reported as 1050.
    width = (uint32_t) std::lround (editor->getWidth() * scale);
    height = (uint32_t) std::lround (editor->getHeight() * scale);
    return true;
}

bool Gui::canResize() const { return editor != nullptr && editor->isResizable(); }

bool Gui::getResizeHints (clap_gui_resize_hints_t& hints) const
{
    if (editor == nullptr)
        return false;
    const bool resizable = editor->isResizable();
    const auto* constrainer = editor->getConstrainer();
    // A ratio of 0 stands for a free shape. The hints then say that no aspect ratio is kept and
    // carry 0 by 0.
    const double ratio = constrainer != nullptr ? constrainer->getFixedAspectRatio() : 0.0;
    hints.can_resize_horizontally = resizable;
    hints.can_resize_vertically = resizable;
    hints.preserve_aspect_ratio = ratio > 0.0;
    const auto whole = ratio > 0.0 ? wholeRatio (ratio) : std::pair<uint32_t, uint32_t> (0, 0);
    hints.aspect_ratio_width = whole.first;
    hints.aspect_ratio_height = whole.second;
    return true;
}

bool Gui::takes (int width, int height) const
{
    // The current size passes before any limit is looked at, so a host that repeats the size it
    // was given gets it back even if the constrainer would not allow it.
    if (width == editor->getWidth() && height == editor->getHeight())
        return true;
    const auto* constrainer = editor->getConstrainer();
    if (constrainer == nullptr)
        return true;
    if (width < constrainer->getMinimumWidth() || width > constrainer->getMaximumWidth()
        || height < constrainer->getMinimumHeight() || height > constrainer->getMaximumHeight())
        return false;
    const double ratio = constrainer->getFixedAspectRatio();
    // One direction of rounding is enough. With 70 to 41, width 1001 gives height 586, but height
    // 586 gives width 1000; 1001 by 586 is still accepted through the first test.
    return ratio <= 0.0 || height == juce::roundToInt (width / ratio) || width == juce::roundToInt (height * ratio);
}

juce::Rectangle<int> Gui::toEditor (uint32_t width, uint32_t height) const
{
    // The cap is applied before the division, so a huge unsigned request cannot overflow int: at
    // the smallest scale, 0.25, the result is at most 400000.
    juce::Rectangle<int> bounds (0, 0, (int) std::lround (juce::jmin (width, 100000u) / scale),
                                 (int) std::lround (juce::jmin (height, 100000u) / scale));
    if (takes (bounds.getWidth(), bounds.getHeight()))
        return bounds;
    if (auto* constrainer = editor->getConstrainer())
    {
        // The four flags name the top, left, bottom and right edges. Only the bottom and right
        // ones move, as when the lower right corner is dragged, so the origin stays put.
        constrainer->checkBounds (bounds, editor->getLocalBounds(), {}, false, false, true, true);
        // The constrainer may round one side a pixel off the other's shape: derive the height.
        const double ratio = constrainer->getFixedAspectRatio();
        if (ratio > 0.0 && ! takes (bounds.getWidth(), bounds.getHeight()))
            bounds.setHeight (juce::roundToInt (bounds.getWidth() / ratio));
    }
    return bounds;
}

bool Gui::adjustSize (uint32_t& width, uint32_t& height) const
{
    // An editor of fixed size offers no alternative here, though setSize still accepts a call for
    // it.
    if (editor == nullptr || ! editor->isResizable())
        return false;
    const auto bounds = toEditor (width, height);
    width = (uint32_t) std::lround (bounds.getWidth() * scale);
    height = (uint32_t) std::lround (bounds.getHeight() * scale);
    return true;
}

bool Gui::setSize (uint32_t width, uint32_t height)
{
    if (editor == nullptr)
        return false;
    // The size is applied first and compared afterwards, so false means that the editor ended at
    // another size, not that nothing changed. At scale 2 a width of 2001 makes the editor 1001
    // wide, which reads back as 2002.
    applySize (toEditor (width, height));
    uint32_t appliedWidth = 0, appliedHeight = 0;
    getSize (appliedWidth, appliedHeight);
    return appliedWidth == width && appliedHeight == height;
}

void Gui::applySize (juce::Rectangle<int> bounds)
{
    // JUCE calls componentMovedOrResized from inside setSize. The flag keeps that callback from
    // sending the host's own size back to it, and is restored on leaving.
    const juce::ScopedValueSetter<bool> fromHost (applyingHostSize, true);
    editor->setSize (bounds.getWidth(), bounds.getHeight());
    agreedBounds = editor->getLocalBounds();
}

void Gui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Pure moves, sizes being applied for the host and sizes already agreed all stop here, which
    // also ends the chain when a refused resize is undone.
    if (! wasResized || applyingHostSize || editor == nullptr || editor->getLocalBounds() == agreedBounds)
        return;
    const auto wanted = editor->getLocalBounds();
    // A host without the resize call counts as one that refuses, so the editor returns to the
    // agreed size.
    const bool accepted = hostGui != nullptr && hostGui->request_resize != nullptr
                          && hostGui->request_resize (host, (uint32_t) std::lround (wanted.getWidth() * scale),
                                                      (uint32_t) std::lround (wanted.getHeight() * scale));
    if (editor == nullptr)
        return; // the host closed the editor meanwhile
    if (accepted)
        agreedBounds = editor->getLocalBounds(); // the host may have set a size of its own meanwhile
    else
        applySize (agreedBounds);
}

bool Gui::setParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, clapabi::kWindowApiX11) != 0 || window.x11 == 0)
        return false;
    // A host may move the editor to another window. The old native window is dropped first, so
    // that a new one is made under the new parent.
    if (editor->isOnDesktop())
        editor->removeFromDesktop();
    // The X11 window id is an integer that JUCE expects in pointer form. Style 0 asks for no title
    // bar or other window decoration.
    editor->addToDesktop (0, reinterpret_cast<void*> (window.x11));
    return editor->isOnDesktop();
}

bool Gui::show()
{
    if (editor == nullptr)
        return false;
    // Visibility is kept apart from attachment: this does not check that setParent came first.
    editor->setVisible (true);
    return true;
}

bool Gui::hide()
{
    if (editor == nullptr)
        return false;
    editor->setVisible (false);
    return true;
}

// The entries are matched to the C struct by position, so their order must follow its declaration.
// Pointers that an entry writes through or dereferences are checked before guardedGui is entered.
const clap_plugin_gui_t guiExtension {
    [] (const clap_plugin_t* p, const char* api, bool isFloating) -> bool {
        return guardedGui (p, false, [&] (Gui&) { return Gui::isApiSupported (api, isFloating); });
    },
    [] (const clap_plugin_t* p, const char** api, bool* isFloating) -> bool {
        if (api == nullptr || isFloating == nullptr)
            return false;
        // The outputs are written inside the guard, so they stay untouched when the instance has
        // no editor or the thread is wrong.
        return guardedGui (p, false, [&] (Gui&) {
            *api = clapabi::kWindowApiX11;
            *isFloating = false;
            return true;
        });
    },
    [] (const clap_plugin_t* p, const char* api, bool isFloating) -> bool {
        return guardedGui (p, false, [&] (Gui& gui) { return gui.create (api, isFloating); });
    },
    [] (const clap_plugin_t* p) {
        // The C function returns nothing; the true only satisfies guardedGui, which needs a result
        // type.
        guardedGui (p, false, [] (Gui& gui) {
            gui.destroy();
            return true;
        });
    },
    [] (const clap_plugin_t* p, double newScale) -> bool {
        return guardedGui (p, false, [&] (Gui& gui) { return gui.setScale (newScale); });
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) -> bool {
        if (width == nullptr || height == nullptr)
            return false;
        return guardedGui (p, false, [&] (Gui& gui) { return gui.getSize (*width, *height); });
    },
    [] (const clap_plugin_t* p) -> bool { return guardedGui (p, false, [] (Gui& gui) { return gui.canResize(); }); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) -> bool {
        if (hints == nullptr)
            return false;
        return guardedGui (p, false, [&] (Gui& gui) { return gui.getResizeHints (*hints); });
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) -> bool {
        if (width == nullptr || height == nullptr)
            return false;
        return guardedGui (p, false, [&] (Gui& gui) { return gui.adjustSize (*width, *height); });
    },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height) -> bool {
        return guardedGui (p, false, [&] (Gui& gui) { return gui.setSize (width, height); });
    },
    [] (const clap_plugin_t* p, const clap_window_t* window) -> bool {
        if (window == nullptr)
            return false;
        return guardedGui (p, false, [&] (Gui& gui) { return gui.setParent (*window); });
    },
    // Floating windows only: this editor is always embedded.
    [] (const clap_plugin_t*, const clap_window_t*) -> bool { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) -> bool { return guardedGui (p, false, [] (Gui& gui) { return gui.show(); }); },
    [] (const clap_plugin_t* p) -> bool { return guardedGui (p, false, [] (Gui& gui) { return gui.hide(); }); },
};
} // namespace bxclap
