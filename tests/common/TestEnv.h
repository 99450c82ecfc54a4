#pragma once

// Paths the test executables need, fixed when the tests are built.
namespace TestEnv {
inline constexpr const char *sandboxBinary = TB_SANDBOX_BIN;
inline constexpr const char *tuneboxBinary = TB_TUNEBOX_BIN;
inline constexpr const char *sourceDir = TB_SOURCE_DIR;
inline constexpr const char *binaryDir = TB_BINARY_DIR;
} // namespace TestEnv
