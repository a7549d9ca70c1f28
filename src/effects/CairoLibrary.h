#pragma once

#include <cairo.h>

namespace nokto {

// cairo's functions the CPU drawing of the effects uses. The library, and the pixel and X libraries it
// brings, is opened when the first canvas is made rather than at start: the program draws no effect on the
// CPU until a wake or a black-out runs, and many runs never do.
#define NOKTO_CAIRO_FUNCTIONS(X)                                                                               \
    X(arc) X(clip) X(close_path) X(create) X(destroy) X(device_to_user) X(fill) X(fill_extents) X(get_source)   \
    X(image_surface_create) X(image_surface_create_for_data) X(image_surface_get_data)                         \
    X(image_surface_get_height) X(image_surface_get_stride) X(image_surface_get_width) X(line_to)             \
    X(mask_surface) X(move_to) X(new_path) X(new_sub_path) X(pattern_add_color_stop_rgba)                      \
    X(pattern_create_linear) X(pattern_create_radial) X(pattern_destroy) X(pattern_set_extend)                 \
    X(pattern_set_filter) X(rectangle) X(restore) X(save) X(scale) X(set_fill_rule) X(set_line_cap)            \
    X(set_line_width) X(set_operator) X(set_source) X(set_source_rgba) X(set_source_surface) X(stroke)         \
    X(stroke_extents) X(surface_destroy) X(surface_flush) X(surface_mark_dirty) X(surface_reference)           \
    X(surface_status) X(translate)

struct CairoLibrary {
#define NOKTO_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
    NOKTO_CAIRO_FUNCTIONS(NOKTO_CAIRO_MEMBER)
#undef NOKTO_CAIRO_MEMBER

    // The functions, opened by the first caller (from any thread) and kept for the life of the process;
    // null, logged once, when the library or one of them is missing.
    static const CairoLibrary* open();
};

} // namespace nokto
