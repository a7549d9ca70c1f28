#pragma once

namespace nokto {

// Why a window stays lit while the screens are black.
enum class LitBy { kept, active, pinned, news, spot, edge, family };

} // namespace nokto
