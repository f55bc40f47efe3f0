// Waiting for something while the event loop turns: QtCore only, for the tests and the programs
// that drive the station with or without its window.
#pragma once

#include <chrono>
#include <functional>

// Pumps the event loop until done() holds or the deadline passes; returns done().
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(10));
