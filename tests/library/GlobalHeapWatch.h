// Counts the calls of the global operator new that the whole process makes while a watch is
// open, on any thread: for tests that show a piece of code takes all its memory from an
// allocator of its own. The test program replaces the global operator new and delete (with
// malloc and free) to count; builds where that cannot be done (Windows, sanitizers, which
// bring their own) leave the replacement out, and Available() says so.
#ifndef INGR_TESTS_GLOBAL_HEAP_WATCH_H
#define INGR_TESTS_GLOBAL_HEAP_WATCH_H

namespace ingrtest {

class GlobalHeapWatch {
public:
    GlobalHeapWatch();
    ~GlobalHeapWatch();
    GlobalHeapWatch(const GlobalHeapWatch&) = delete;
    GlobalHeapWatch& operator=(const GlobalHeapWatch&) = delete;

    // Calls of operator new since the watch opened.
    long Calls() const;
    static bool Available();
};

}  // namespace ingrtest

#endif
