// Polling a background task from a loop that must not wait for it (the
// interface's frames).
#pragma once

#include <chrono>
#include <future>

// True when task holds a result (or an exception) that get() hands over at
// once; false for an empty future or one still running.
template <typename T>
bool taskFinished(const std::future<T>& task) {
  return task.valid() && task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}
