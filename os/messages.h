// The Windows vocabulary in which messages, message boxes and answers cross between the game and
// its operating-system backend. The values are Windows' own, so the Win32 backend passes the real
// messages through unchanged (and checks at compile time that they agree) and the other backends
// translate their events into them. The names are our own, in a namespace of their own, so this
// header stands beside <windows.h>, whose names for the same values are macros.
#pragma once

#include <cstdint>

namespace msg {

constexpr uint32_t wmSize = 0x0005;
constexpr uint32_t wmActivate = 0x0006;
constexpr uint32_t wmClose = 0x0010;
constexpr uint32_t wmQuit = 0x0012;
constexpr uint32_t wmKeyDown = 0x0100;
constexpr uint32_t wmKeyUp = 0x0101;
constexpr uint32_t wmSysKeyDown = 0x0104;
constexpr uint32_t wmSysKeyUp = 0x0105;
constexpr uint32_t wmSysCommand = 0x0112;

constexpr uint64_t scScreenSave = 0xF140;
constexpr uint64_t scMonitorPower = 0xF170;

// Virtual-key codes the game reads.
constexpr int vkBack = 8;
constexpr int vkReturn = 13;
constexpr int vkEscape = 27;
constexpr int vkSpace = 32;
constexpr int vkLeft = 37;
constexpr int vkUp = 38;
constexpr int vkRight = 39;
constexpr int vkDown = 40;

// Message-box styles and answers.
constexpr unsigned mbOk = 0x00;
constexpr unsigned mbYesNo = 0x04;
constexpr unsigned mbIconQuestion = 0x20;
constexpr unsigned mbIconWarning = 0x30;
constexpr int idOk = 1;
constexpr int idYes = 6;
constexpr int idNo = 7;

// The low and high 16-bit words of a message parameter.
constexpr unsigned lowWord(uint64_t value) {
    return static_cast<unsigned>(value & 0xFFFF);
}
constexpr unsigned highWord(uint64_t value) {
    return static_cast<unsigned>((value >> 16) & 0xFFFF);
}

} // namespace msg
