// Linked into every test program: the tests, and every program a test starts, use the built-in
// stand-in patch images, never patch files that happen to lie on the machine.

#include <cstdlib>

namespace {

[[maybe_unused]] const bool g_standIns = [] {
    return ::setenv("TARNHOLMP_TEST_PATCHES", "1", 1) == 0;
}();

} // namespace
