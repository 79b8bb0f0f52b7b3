// The capture's name and its log: every message of velmorashine-capture is one line on
// standard error, prefixed with the tool's name.
#pragma once

constexpr const char* toolName = "velmorashine-capture";

// One line on standard error: "velmorashine-capture: " and the formatted message.
void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
