#pragma once

// The song page: the pattern chain and the 48 songs, with the song selector, song mode and the
// two clear buttons.

#include "editor/pages/Page.h"

namespace bxui
{
// Everything lives in its controls; the song view is the one that keeps copies. Children in
// order: the song view, the song selector, SONG MODE, CLEAR SONG, CLEAR CHAIN.
class SongPage : public Page
{
public:
    explicit SongPage (UiContext* context);
};
} // namespace bxui
