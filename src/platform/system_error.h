// Failures of the calls into the operating system, as values: the system's error number and the
// call that failed, taken where it failed and handed up as the call's result, so that no later
// call can change the reason before it is reported.
#pragma once

#include <cstdint>
#include <string>

namespace kest {

// What went wrong: the system's error number (a Win32 code in both builds) and what was being
// done, a name such as "CopyFile" (a string literal, never freed).
struct CSystemError {
    std::uint32_t code = 0;
    const char* action = "";
};

// The result of a call that can fail: success, or the error that made it fail. It converts
// explicitly to bool, true for success, so that `if (!files.MoveReplace(a, b))` reads as before;
// it may not be dropped unnoticed (see BestEffort for a call whose failure changes nothing).
class [[nodiscard]] CResult {
  public:
    CResult() = default;                                             // success
    CResult(CSystemError error) : m_failed(true), m_error(error) {}  // NOLINT: a failure
    static CResult Failure(std::uint32_t code, const char* action) {
        return CResult(CSystemError{code, action});
    }

    explicit operator bool() const { return !m_failed; }
    bool Failed() const { return m_failed; }
    // The error of a failure; of a success, code 0 and no action.
    const CSystemError& Error() const { return m_error; }
    std::uint32_t Code() const { return m_error.code; }

  private:
    bool m_failed = false;
    CSystemError m_error;
};

// A registry call's failure: the registry calls return their status code (IRegistry).
inline CSystemError RegistryError(long status, const char* action) {
    return CSystemError{static_cast<std::uint32_t>(status), action};
}

// A call whose failure changes nothing for its caller, such as tidying up after an error that
// is already being reported.
inline void BestEffort(const CResult&) {}
inline void BestEffort(bool) {}

// How an error's text is shown.
enum class CErrorTextForm {
    // The system's text as it gives it, its line end included; empty when it has none.
    AsGiven,
    // On one line: line breaks become blanks, trailing blanks go; "error N" when the system
    // has no text for the number.
    OneLine,
    // As OneLine, without a final period, to stand inside a sentence.
    InSentence,
};

// The text of `error` in `form`, from the system in place (ISystem::ErrorText).
std::string ErrorText(const CSystemError& error, CErrorTextForm form);

}  // namespace kest
