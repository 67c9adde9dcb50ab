// Sets an environment variable of this process for as long as the object lives, where both the
// C runtime and the system's ExpandEnvironmentStringsA see it; the variable is removed again
// afterwards.
#pragma once

#include <cstdlib>
#include <string>

namespace kest::test {

class CScopedEnvironmentVariable {
  public:
    CScopedEnvironmentVariable(const std::string& name, const std::string& value) : m_name(name) {
#ifdef _WIN32
        _putenv_s(name.c_str(), value.c_str());
#else
        setenv(name.c_str(), value.c_str(), 1);
#endif
    }
    ~CScopedEnvironmentVariable() {
#ifdef _WIN32
        _putenv_s(m_name.c_str(), "");
#else
        unsetenv(m_name.c_str());
#endif
    }
    CScopedEnvironmentVariable(const CScopedEnvironmentVariable&) = delete;
    CScopedEnvironmentVariable& operator=(const CScopedEnvironmentVariable&) = delete;

  private:
    std::string m_name;
};

}  // namespace kest::test
