# The views: Qt Widgets, custom painted, over the core. They need no desktop backend, so a build without it (the
# sanitizer build) still builds them and their offscreen tests.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets)

nokto_collect(VIEW_SOURCES ui films/view settings/home settings/view status/view effects/view install/view modes/view)
if(VIEW_SOURCES)
  add_library(nokto_views STATIC ${VIEW_SOURCES})
  nokto_batch_by_folder(nokto_views)
  target_link_libraries(nokto_views PUBLIC nokto_core Qt6::Widgets)
else()
  add_library(nokto_views INTERFACE)
endif()

# The gallery of the view kit: every component in every state, drawn by the view tests and the gallery program.
add_library(nokto_gallery_kit STATIC ${CMAKE_SOURCE_DIR}/src/gallery/Gallery.cpp ${CMAKE_SOURCE_DIR}/src/gallery/HeroGallery.cpp
  ${CMAKE_SOURCE_DIR}/src/gallery/FilmGallery.cpp)
target_link_libraries(nokto_gallery_kit PUBLIC nokto_views)
