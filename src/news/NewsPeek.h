#pragma once

#include "news/NewsLighting.h"

namespace nokto {

// Reviews the windows lit for news on every maintenance pass: one the user looked at and left, or one nobody
// attended within 3 s, goes dark with the going-dark effect; one that is gone is dropped.
class NewsPeek {
public:
    explicit NewsPeek(NewsParts& parts) : m_parts(parts) {}

    void newsUnattendedPeek();

private:
    enum class Darkness { seen, unattendedPeek };
    struct Pass;
    // Whether the window stays in `newsLit` after this pass.
    bool review(const WindowInfo& listed, const Pass& pass, std::vector<WindowInfo>& kept);
    // The window goes dark; true when it stays listed while its transition plays.
    bool goDark(const WindowInfo& w, Darkness why);

    NewsParts& m_parts;
};

} // namespace nokto
