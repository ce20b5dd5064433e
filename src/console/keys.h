// The key codes the console reads: a byte 1-255, or for an extended key 0
// followed by its scan code.
#pragma once

namespace mirdlek {

constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyExtended = 0;  // an extended key: its scan code comes next

constexpr int kScanHome = 71;
constexpr int kScanLeft = 75;
constexpr int kScanRight = 77;
constexpr int kScanEnd = 79;
constexpr int kScanDelete = 83;
constexpr int kScanOther = 255;  // a recognised sequence with no meaning here

}  // namespace mirdlek
