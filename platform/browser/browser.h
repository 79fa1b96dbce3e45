// Opening an external link. The window build hands the system browser over at start; a run
// without one (headless) writes "open URL" to standard output instead, so a script or a
// test sees which page a button would have opened.
#pragma once

#include <functional>
#include <string>

namespace skarm {

using UrlOpener = std::function<bool(const std::string& url)>;

// Replaces the way links are opened; an empty opener brings back the standard output line.
void setUrlOpener(UrlOpener opener);

// Opens an http:// or https:// address. Anything else (a file, a program's own scheme) is
// refused with a line on standard error: the address comes from a settings file, and a
// link button must never start something else. False when refused or the opener failed.
bool openUrl(const std::string& url);

// The system browser through SDL.
bool openUrlInSystemBrowser(const std::string& url);

}  // namespace skarm
