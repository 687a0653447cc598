#pragma once
// Starts the font configuration's own start-up (reading its configuration
// files and font caches) on another thread, so that it runs while the
// application object and the platform connection are made. The first text
// the program measures would otherwise wait for all of it.
//
// Make one before the QApplication and call finish() before the first
// widget: the font system must not be started twice at the same time.
// Where the program is built without fontconfig, it does nothing.
#include <thread>

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Waits until the work is done; later calls return at once.
    void finish();

private:
    std::thread m_thread;
};
