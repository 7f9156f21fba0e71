#pragma once

#include <chrono>
#include <functional>

namespace test {

// How a test waits for what the program does on its own user-interface thread: the thread keeps
// delivering what arrives while the test waits, so that the thing waited for can happen at all.
// Every wait has a time-out and answers whether what it waited for came.

// Runs the main loop (window events, timers, posted messages) until `done` holds or `timeout`
// passes; `done`'s last answer.
bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Runs the main loop for `period` whatever happens: for checking that something does not happen,
// or not twice, within that time. False when the loop's own timers did not run meanwhile.
bool TurnLoop(std::chrono::milliseconds period);

// For tests that run no main loop: delivers the message queue's messages until `done` holds or
// `timeout` passes; `done` is asked again every few milliseconds even when nothing arrives.
bool PumpMessages(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// Moves the pointer to a screen point and clicks the left button there (real input through the
// display server).
void ClickAt(int x, int y);

}  // namespace test
