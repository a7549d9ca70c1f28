# The real desktop: X11 through xcb, D-Bus through Qt, Qt's event loop. Only nokto_linux sees these.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus)
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-randr xcb-shape xcb-xinput xcb-screensaver xcb-xfixes xcb-ewmh xcb-icccm xcb-composite xcb-image xcb-xtest xcb-keysyms xcb-dpms xcb-xkb xcb-sync xcb-shm xkbcommon xkbcommon-x11)
# libdbus itself, for the one connection setting Qt does not offer (BusMessageLimit.cpp).
pkg_check_modules(DBUS REQUIRED IMPORTED_TARGET dbus-1)

# GIO, for the freedesktop Trash the move to the applications folder puts the old copy in.
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)

# The sound server, for the audio activity watcher.
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)

# The GPU effects: OpenGL 3.3 core through EGL (GLVND's libOpenGL and libEGL).
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

nokto_collect(LINUX_SOURCES backends/linux)
add_library(nokto_linux STATIC ${LINUX_SOURCES})
nokto_batch_by_folder(nokto_linux)
set_source_files_properties(
  # GIO's headers name a field `signals`, which Qt's keyword macro of that name turns into `public`.
  ${CMAKE_SOURCE_DIR}/src/backends/linux/DesktopSettings.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/GioLibrary.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/LinuxProgramCopies.cpp
  # Its private state holds types of its anonymous namespace, which GCC reports (-Wsubobject-linkage)
  # once the file is included by another.
  ${CMAKE_SOURCE_DIR}/src/backends/linux/AtSpiAccessibility.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_include_directories(nokto_linux PUBLIC ${NOKTO_INCLUDE_ROOT})
target_link_libraries(nokto_linux PUBLIC nokto_platform nokto_host_app nlohmann_json::nlohmann_json Qt6::Core Qt6::Gui Qt6::DBus PkgConfig::XCB PkgConfig::DBUS)
target_link_libraries(nokto_linux PRIVATE PkgConfig::PULSE OpenGL::OpenGL OpenGL::EGL)
# GIO is opened when a copy is first put in the Trash (GioLibrary), so only its headers are taken here.
target_include_directories(nokto_linux PRIVATE ${GIO_INCLUDE_DIRS})
if(NOKTO_UPDATE_TEST_HOOKS)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/src/backends/linux/LinuxDesktop.cpp PROPERTIES
    COMPILE_DEFINITIONS NOKTO_UPDATE_TEST_HOOKS)
endif()
# Qt objects of the backend that receive D-Bus messages need their meta-object code.
set_target_properties(nokto_linux PROPERTIES AUTOMOC ON)

# The program itself. It lies in libexec/nokto/ (of the build folder, and of the prefix once installed), where
# the front below finds it (backends/linux/ProgramLayout).
add_executable(nokto_program ${CMAKE_SOURCE_DIR}/src/program/main.cpp)
set_target_properties(nokto_program PROPERTIES OUTPUT_NAME nokto
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/libexec/nokto)
target_link_libraries(nokto_program PRIVATE nokto_core nokto_linux nokto_views Qt6::Widgets)
# The program's relative relocations packed (DT_RELR, binutils 2.38 and glibc 2.36 on): the loader reads a
# few kilobytes of them at every start instead of a quarter of a megabyte.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" NOKTO_LINKER_PACKS_RELOCATIONS)
if(NOKTO_LINKER_PACKS_RELOCATIONS)
  target_link_options(nokto_program PRIVATE "-Wl,-z,pack-relative-relocs")
endif()

# `nokto-transfer`, beside the program: each hop of the program's network transfers runs in a child process of
# it (backends/linux/TransferHop). It takes from the core only what a hop calls and opens libcurl itself, so the
# child maps a handful of libraries instead of the program's Qt, X, sound and GL.
add_executable(nokto_transfer ${CMAKE_SOURCE_DIR}/src/hop/main.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/TransferHop.cpp)
set_target_properties(nokto_transfer PROPERTIES OUTPUT_NAME nokto-transfer
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/libexec/nokto)
target_link_libraries(nokto_transfer PRIVATE nokto_core)
target_link_options(nokto_transfer PRIVATE "LINKER:--as-needed")
# The helper, which starts at every hop, carries the little of the C++ runtime it uses: the loader then maps and
# relocates libc and libm only, not libstdc++ and libgcc_s as well. Nothing it loads is C++. (The front takes
# the shared runtime: carried, the runtime's locale and file-system parts would make it a megabyte.)
check_linker_flag(CXX "-static-libstdc++" NOKTO_LINKER_TAKES_STATIC_CXX_RUNTIME)
set(NOKTO_SMALL_EXECUTABLE_RUNTIME "")
if(NOKTO_LINKER_TAKES_STATIC_CXX_RUNTIME)
  set(NOKTO_SMALL_EXECUTABLE_RUNTIME -static-libstdc++ -static-libgcc)
endif()
target_link_options(nokto_transfer PRIVATE ${NOKTO_SMALL_EXECUTABLE_RUNTIME})
# Building the program builds the helper it runs.
add_dependencies(nokto_program nokto_transfer)

# `nokto`, the front users and desktop entries start: a second launch hands its URLs to the running copy over
# the session bus (libdbus, opened only when a copy holds this display's instance lock) and exits, having
# loaded a handful of libraries instead of Qt and X; --help and --version it answers itself; any other launch
# runs the program. It links only the small units it calls (nokto_base), never the core.
add_executable(nokto ${CMAKE_SOURCE_DIR}/src/front/main.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/EarlyHandover.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/ProcessPeers.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/ProcStat.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/ProgramLayout.cpp
  ${CMAKE_SOURCE_DIR}/src/backends/linux/XdgPaths.cpp)
target_link_libraries(nokto PRIVATE nokto_base)
target_include_directories(nokto PRIVATE $<TARGET_PROPERTY:PkgConfig::DBUS,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_options(nokto PRIVATE "LINKER:--as-needed")
# Building the front builds what it runs.
add_dependencies(nokto nokto_program)

# `cmake --install build --prefix ~/.local` puts the front under bin/, the program and its transfer helper under
# libexec/nokto/ and the desktop entry, which makes the front the handler of "nokto://" links, under share/applications.
install(TARGETS nokto RUNTIME DESTINATION bin)
install(TARGETS nokto_program nokto_transfer RUNTIME DESTINATION libexec/nokto)
install(FILES ${CMAKE_SOURCE_DIR}/nokto.desktop DESTINATION share/applications)

# The gallery of the view kit as a live window, and its images (the kit itself is in Views.cmake).
add_executable(nokto_gallery ${CMAKE_SOURCE_DIR}/src/gallery/GalleryMain.cpp)
target_link_libraries(nokto_gallery PRIVATE nokto_gallery_kit nokto_linux Qt6::Widgets)
