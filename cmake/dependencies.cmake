# Third-party libraries. scripts/setup installs all of them.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(Protobuf REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
pkg_check_modules(grpc REQUIRED IMPORTED_TARGET grpc++)
find_library(MYSQL_CLIENT mariadb REQUIRED)

# libbacktrace ships inside GCC's private folder, whose other headers must not shadow Clang's own.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libbacktrace.a
  OUTPUT_VARIABLE libbacktrace OUTPUT_STRIP_TRAILING_WHITESPACE)
cmake_path(GET libbacktrace PARENT_PATH gcc_folder)
add_library(libbacktrace INTERFACE)
target_link_libraries(libbacktrace INTERFACE ${libbacktrace})
target_compile_options(libbacktrace INTERFACE -idirafter${gcc_folder}/include)
