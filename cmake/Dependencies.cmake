# Every third-party library of the program, as Debian 12 packages them.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(LUAJIT     REQUIRED IMPORTED_TARGET luajit)
pkg_check_modules(PHYSFS     REQUIRED IMPORTED_TARGET physfs)
pkg_check_modules(HTTPLIB    REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
# Only tests and benchmarks encode: they make their Ogg fixtures.
pkg_check_modules(VORBISENC  REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
pkg_check_modules(QRCODEGEN  REQUIRED IMPORTED_TARGET qrcodegencpp)
pkg_check_modules(INIREADER  REQUIRED IMPORTED_TARGET INIReader)

find_package(OpenSSL 3 REQUIRED)
find_package(Protobuf REQUIRED)
find_package(OpenAL REQUIRED)
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
find_package(Freetype REQUIRED)
find_package(ZLIB REQUIRED)
find_package(LibLZMA REQUIRED)
find_package(CURL REQUIRED)
find_package(X11 REQUIRED)
find_package(GTest REQUIRED)
# The reference PNG decoder of the image tests and benchmarks only.
find_package(PNG REQUIRED)
find_package(absl CONFIG REQUIRED)
find_package(fmt CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(utf8cpp CONFIG REQUIRED)
find_package(libjpeg-turbo CONFIG REQUIRED)
if(KVN_BENCH)
    find_package(benchmark CONFIG REQUIRED)
endif()

# Standalone asio ships no CMake or pkg-config file.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(kvn_asio INTERFACE)
target_include_directories(kvn_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(kvn_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)
target_link_libraries(kvn_asio INTERFACE Threads::Threads)
add_library(kvn::asio ALIAS kvn_asio)
