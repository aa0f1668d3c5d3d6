#pragma once
// A failure the program cannot go on from. Features are handed the program's handler
// at construction; it shows the message with the error icon and ends the program.

class FatalError {
public:
    virtual ~FatalError() = default;
    // Shows `message` and ends the program; never returns.
    [[noreturn]] virtual void fail(const char* message) = 0;

protected:
    FatalError() = default;
    FatalError(const FatalError&) = default;
    FatalError& operator=(const FatalError&) = default;
};
