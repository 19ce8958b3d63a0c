// The leak checker's suppressions. A program may define them only once: legions_tests gets
// this file with the rest of tests/, and each window test program of its own lists it too.
//
// SDL's D-Bus connection (screen saver, IME) is never shut down by SDL 2.26; what libdbus
// keeps until exit is not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
