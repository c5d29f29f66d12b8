// The Windows virtual-key codes the shared layer itself names: the rules
// read 37, 39 and 90 as literals, and a backend translates its own keys.
#pragma once

namespace ms::vk {

constexpr int kReturn = 13;
constexpr int kAlt = 18;  // VK_MENU
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kLeft = 37;
constexpr int kRight = 39;
constexpr int kZ = 90;
constexpr int kF11 = 122;
constexpr int kAdd = 107, kSubtract = 109;         // the keypad's + and -
constexpr int kOemPlus = 187, kOemMinus = 189;     // the main keys =+ and -_

// The Shift argument's bits.
constexpr int kShiftBit = 1, kCtrlBit = 2, kAltBit = 4;

}  // namespace ms::vk
