// The INGR_THREADS environment variable set for a test while an object lives.
#ifndef QZ_TESTS_THREADS_SETTING_H
#define QZ_TESTS_THREADS_SETTING_H

#include <optional>
#include <string>

namespace qztest {

// Sets INGR_THREADS to `value` (removes it for nullptr) while it lives; restores it after.
class ThreadsSetting {
public:
    explicit ThreadsSetting(const char* value);
    ~ThreadsSetting();
    ThreadsSetting(const ThreadsSetting&) = delete;
    ThreadsSetting& operator=(const ThreadsSetting&) = delete;

private:
    std::optional<std::string> saved_;
};

}  // namespace qztest

#endif
