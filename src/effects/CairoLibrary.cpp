#include "effects/CairoLibrary.h"

#include "common/SharedLibrary.h"

namespace nokto {

namespace {

// The library's ABI name has been the same since cairo 1.0.
constexpr const char* cairoSoname = "libcairo.so.2";

bool bindCairo(SharedLibrary& library, CairoLibrary& f) {
#define NOKTO_CAIRO_BIND(name) library.bind(f.name, "cairo_" #name) &&
    return NOKTO_CAIRO_FUNCTIONS(NOKTO_CAIRO_BIND) true;
#undef NOKTO_CAIRO_BIND
}

} // namespace

const CairoLibrary* CairoLibrary::open() {
    static const CairoLibrary* const functions =
        openForProcess<CairoLibrary>(cairoSoname, "drawing library (cairo)", bindCairo);
    return functions;
}

} // namespace nokto
