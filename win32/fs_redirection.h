#pragma once

// A 32-bit program on 64-bit Windows sees SysWOW64 where it names the
// system folder, unless it turns that off for its thread. The copy turns it
// off, so that a path means for it what it means for every other program:
// C:\Windows\System32 is the real folder, as a target and as a source read
// through a shadow copy. It must be on again wherever the thread may load a
// DLL (a message box, a window that paints): such code runs inside a
// Wow64RedirectionOn. Both do nothing where there is no redirection.

// Turns redirection off on this thread for its lifetime.
class Wow64RedirectionOff {
public:
    Wow64RedirectionOff();
    ~Wow64RedirectionOff();
    Wow64RedirectionOff(const Wow64RedirectionOff&) = delete;
    Wow64RedirectionOff& operator=(const Wow64RedirectionOff&) = delete;

private:
    void* previous_ = nullptr;  // what undoes it
    bool off_ = false;          // this one turned it off (an Off inside another does nothing)
};

// Inside a Wow64RedirectionOff: the system's redirection again, for its lifetime.
class Wow64RedirectionOn {
public:
    Wow64RedirectionOn();
    ~Wow64RedirectionOn();
    Wow64RedirectionOn(const Wow64RedirectionOn&) = delete;
    Wow64RedirectionOn& operator=(const Wow64RedirectionOn&) = delete;

private:
    bool on_ = false;
};

// Whether redirection is off on this thread (false where there is none).
bool Wow64RedirectionIsOff();
