# Dependencies that come as Debian 12 packages, plus the header-only
# decoders that tools/bootstrap unpacks from miniaudio.

# CLAP 1.1 headers as shipped by dpf-source.
add_library(clap_headers INTERFACE)
target_include_directories(clap_headers SYSTEM INTERFACE /usr/share/dpf/distrho/src)

# dr_wav, dr_flac and dr_mp3 inside miniaudio: the decoders only, no device I/O.
add_library(dr_libs STATIC "${CMAKE_SOURCE_DIR}/cmake/glue/miniaudio_decoders.c")
target_include_directories(dr_libs SYSTEM PUBLIC "${ORRINVALE_DEPS_DIR}/miniaudio/usr/include")
target_compile_definitions(dr_libs PUBLIC MA_NO_DEVICE_IO MA_NO_ENGINE MA_NO_NODE_GRAPH
  MA_NO_RESOURCE_MANAGER MA_NO_GENERATION MA_NO_THREADING MA_NO_ENCODING MA_NO_VORBIS MA_NO_OPUS)
target_link_libraries(dr_libs PUBLIC m)

pkg_check_modules(KISSFFT REQUIRED IMPORTED_TARGET kissfft-float)
add_library(kissfft INTERFACE)
target_link_libraries(kissfft INTERFACE PkgConfig::KISSFFT)

pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
add_library(stb_image_write INTERFACE)
target_link_libraries(stb_image_write INTERFACE PkgConfig::STB)

find_package(nlohmann_json 3.11 REQUIRED)

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
