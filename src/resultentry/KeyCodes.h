#pragma once

class QKeyEvent;

namespace tessaly::resultentry {

// Key codes and shift states as the result-entry handlers test them
// (Enter 13, Up 38, Down 40, F2 113 ...; Shift 1, Ctrl 2, Alt 4).
namespace KeyCodes {
constexpr int Tab = 9;
constexpr int Enter = 13;
constexpr int Up = 38;
constexpr int Down = 40;
constexpr int F2 = 113;
constexpr int F3 = 114;
constexpr int F4 = 115;
constexpr int F5 = 116;
constexpr int F6 = 117;

constexpr int ShiftMask = 1;
constexpr int CtrlMask = 2;
constexpr int AltMask = 4;

int keyCode(const QKeyEvent &event);
int shiftState(const QKeyEvent &event);
} // namespace KeyCodes

} // namespace tessaly::resultentry
