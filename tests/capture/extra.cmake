# The capture benchmark's baseline encodes with TurboJPEG.
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
target_link_libraries(bench_capture PRIVATE PkgConfig::TURBOJPEG)
