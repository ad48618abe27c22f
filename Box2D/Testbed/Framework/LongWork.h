// Long work in the window (a large world file opened or saved): one line on screen with the
// file and the percentage done, drawn between chunks of the work, while the window still
// answers Esc, which cancels the work.

#ifndef LONG_WORK_H
#define LONG_WORK_H

#include "WorldJsonSerializer.h"

#include <cstddef>
#include <string>

/// A world file of more than this many bytes shows its progress while it is opened.
constexpr size_t k_longWorkBytes = size_t(20) << 20;
/// Seconds of work before its line shows: quick work shows nothing.
constexpr double k_longWorkDelay = 0.2;

/// What the window does between chunks of long work: shows `line`, takes the window's events,
/// and returns false once Esc asked to cancel. The program's entry sets it once its window
/// exists; null (headless, tests, before the window) shows nothing.
using LongWorkDisplay = bool (*)(const std::string& line);
void SetLongWorkDisplay(LongWorkDisplay display);

/// A progress handler for a serializer's long work, said as `what` ("Opening w/big.json"): once
/// the work has taken k_longWorkDelay, each call shows "WHAT: N%" through the display, and when
/// `cancellable`, "(Esc cancels)" after it, and Esc cancels the work. Empty when there is no
/// display.
WorldJsonSerializer::ProgressHandler LongWorkProgress(const std::string& what,
                                                      bool cancellable = true);

#endif
