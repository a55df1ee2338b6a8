#include "ThreadsSetting.h"

#include <cstdlib>

namespace qztest {

namespace {

constexpr const char* variable = "INGR_THREADS";

void SetVariable(const char* value) {
#ifdef _WIN32
    // An empty value removes the variable from the C runtime's environment.
    _putenv_s(variable, value != nullptr ? value : "");
#else
    if (value != nullptr) {
        ::setenv(variable, value, 1);
    } else {
        ::unsetenv(variable);
    }
#endif
}

}  // namespace

ThreadsSetting::ThreadsSetting(const char* value) {
    if (const char* old = std::getenv(variable)) saved_ = old;
    SetVariable(value);
}

ThreadsSetting::~ThreadsSetting() {
    SetVariable(saved_ ? saved_->c_str() : nullptr);
}

}  // namespace qztest
