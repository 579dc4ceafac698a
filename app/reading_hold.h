// The hold: a reading that cannot go where the user means it (the screen is
// locked, zym-usb's own window has the focus, an elevated window has it) is
// kept in order and typed once every cause is gone, before any newer one. The
// causes come from the platform (platform/application.h); everything here
// runs on the main thread.
#pragma once

#include <cstddef>
#include <string>

namespace ZYMUSB {

// How many readings may wait. One more is not typed; it is named on standard
// error and stays in the log.
constexpr std::size_t HoldCapacity = 10000;

// Follows the platform's causes from now on (start-up, once).
void WatchHoldCauses();

// Types the value with the keys around it, or holds it while it may not go
// (or while older readings still wait).
void DeliverReading(const std::string& value);

// Sets the application title that shows while nothing waits; while readings
// wait, the title says so instead.
void ShowTitle(const std::string& title);

// The title while readings wait: their number and the causes, for example
// " 3 Werte warten - Bildschirm gesperrt". Without a cause (the held readings
// are being typed), the number alone.
std::string HoldTitle(std::size_t waiting, unsigned causes);

std::size_t HeldReadings();

// The user's pause: readings that arrive meanwhile are shown and logged but
// never typed, not even afterwards, since not typing them is what the user
// chose; the title counts them. Readings held before the pause wait on
// through it. One line on standard error at each change.
void SetPaused(bool paused);
bool Paused();

// The title while paused: " angehalten - 3 Werte nicht getippt"; with
// readings held from before, ", 2 Werte warten" after it.
std::string PauseTitle(std::size_t notTyped, std::size_t waiting);

// Nothing held, no pause, no title, no watch (a test's fresh start).
void ClearHold();

}  // namespace ZYMUSB
