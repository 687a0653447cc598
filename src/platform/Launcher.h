#pragma once
// Starting another program, and the file-existence test that goes with
// finding it. Both are interfaces so that callers can be tried without
// starting anything.
#include <QString>

class Launcher {
public:
    virtual ~Launcher() = default;
    // Starts the program at programPath in a process of its own, without
    // arguments and without a shell in between, and does not wait for it.
    // Returns whether the program started.
    virtual bool StartProgram(const QString &programPath) = 0;
};

class FileTest {
public:
    virtual ~FileTest() = default;
    // Whether a file (not a folder) exists at path.
    virtual bool FileExists(const QString &path) const = 0;
};

// The real ones.
class ProcessLauncher : public Launcher {
public:
    bool StartProgram(const QString &programPath) override;
};

class DiskFileTest : public FileTest {
public:
    bool FileExists(const QString &path) const override;
};
